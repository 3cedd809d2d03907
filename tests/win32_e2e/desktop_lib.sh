# Sourced by the Windows desktop end-to-end scripts (from their own folder, with tests/support's
# desktop.sh and wine.sh): their start, their messages, the screenshots and their pixels, the icon's
# state and point in the tray host, and the receiver window that logs the input that arrives.
. "$qvx_tests/support/desktop.sh"
. "$qvx_tests/support/wine.sh"

# The start every such script makes: the tools there (else skipped), the programs of BUILD_DIR, the
# end-to-end tests' own prefix (they write the settings key, which the unit tests clear) with this
# run's files in RUN_NAME, the artifacts folder, and an X server of 1024 x 768.
start_wine_e2e() {  # BUILD_DIR RUN_NAME
  require_tools Xvfb xdotool trayer wine wineserver /usr/bin/import /usr/bin/convert
  prepare_wine_e2e "$1" "$1/wine-e2e" "$2"
  start_display 1024x768 || fail "the X server did not start"
}
# The programs of BUILD_DIR, the prefix in WORK with this run's files in WORK/RUN_NAME, the artifacts
# folder.
prepare_wine_e2e() {  # BUILD_DIR WORK RUN_NAME
  wine_test_programs "$1"
  work="$2"
  run="$work/$3"
  wine_prefix "$work" "$run"
  mkdir -p "$artifacts"
}

fail() { echo "FAIL: $*"; [ -f "$run/receiver.log" ] && { echo "receiver log:"; cat "$run/receiver.log"; }; exit 1; }
note() { echo "$*"; }
logged() { grep -q -- "$1" "$run/receiver.log" 2>/dev/null; }

shot() { $import -window root "$artifacts/$1.png"; }
# The number of pixels in W x H at (X, Y) of screenshot NAME for which the awk condition on r, g, b holds.
count_pixels() {
  $convert "$artifacts/$1.png" -crop "$2x$3+$4+$5" +repage -depth 8 txt:- |
    awk -F'[(),]' "NR > 1 { r = \$3; g = \$4; b = \$5; if ($6) n++ } END { print n + 0 }"
}
# At least MIN pixels of the region match.
has_pixels() { [ "$(count_pixels "$1" "$2" "$3" "$4" "$5" "$6")" -ge "$7" ]; }

# The icon's form from the tray host's pixels: connected (green mark), disconnected (red cross), none.
tray_state() {
  shot tray_probe
  if has_pixels tray_probe "$tray_w" "$tray_h" "$tray_x" "$tray_y" 'g > r + 50 && g > b + 20' 4; then
    echo connected
  elif has_pixels tray_probe "$tray_w" "$tray_h" "$tray_x" "$tray_y" 'r > g + 80 && r > b + 80' 4; then
    echo disconnected
  else
    echo none
  fi
}
tray_is() { [ "$(tray_state)" = "$1" ]; }
# The screen point of the icon: the middle of the pixels that differ from the host's background.
tray_icon_point() {
  $convert "$artifacts/tray_probe.png" -crop "${tray_w}x${tray_h}+$tray_x+$tray_y" +repage -depth 8 txt:- |
    awk -F'[(),:]' -v ox="$tray_x" -v oy="$tray_y" 'NR == 1 { next }
      { x = $1; y = $2; r = $4; g = $5; b = $6 }
      NR == 2 { br = r; bg = g; bb = b }
      (r - br) ^ 2 + (g - bg) ^ 2 + (b - bb) ^ 2 > 3600 { sx += x; sy += y; n++ }
      END { if (n) printf "%d %d\n", ox + sx / n, oy + sy / n }'
}

start_receiver() {
  wine_bg "$helper" receiver "$(winpath "$run/receiver.log")"
  receiver_pid=$last_pid
  wait_for 30 logged '^ready 1024 768' || fail "the receiver window did not start"
}
