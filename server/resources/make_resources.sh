#!/bin/sh
# Draws the program's images with ImageMagick: the hold indicator (resource 137, a 64 x 64 GIF of
# ten frames on the dialog's colour key, magenta), the reference pixels of its ten frames for the
# tests, and the icons 128 (the program), 129 (board connected) and 130 (board disconnected).
# Every shape is drawn without antialiasing, so each frame holds only the few colours below and the
# decoded frames can be compared pixel for pixel. Run it from anywhere; it writes beside itself.
set -eu
cd "$(dirname "$0")"
# The real ImageMagick: another `convert` may come first on PATH.
convert=${CONVERT:-/usr/bin/convert}

key='#FF00FF'     # the dialog's transparent colour
ring='#3C4E8C'    # the ten dots
lit='#FFB400'     # the dot of the current frame
trail='#A07850'   # the dot before it

# Ten dots on a circle of radius 22 around the centre; frame k lights dot k.
dot_centre() {  # index -> "x y"
  awk -v i="$1" 'BEGIN { a = 3.14159265358979 * 2 * i / 10 - 3.14159265358979 / 2;
    printf "%d %d", 32 + int(22 * cos(a) + (cos(a) < 0 ? -0.5 : 0.5)), 32 + int(22 * sin(a) + (sin(a) < 0 ? -0.5 : 0.5)) }'
}

frames=""
for k in 0 1 2 3 4 5 6 7 8 9; do
  draw=""
  for i in 0 1 2 3 4 5 6 7 8 9; do
    set -- $(dot_centre "$i")
    colour=$ring
    [ "$i" -eq $(( (k + 9) % 10 )) ] && colour=$trail
    [ "$i" -eq "$k" ] && colour=$lit
    draw="$draw -fill '$colour' -draw \"circle $1,$2 $(( $1 + 5 )),$2\""
  done
  eval "$convert -size 64x64 xc:'$key' +antialias $draw frame_$k.ppm"
  frames="$frames frame_$k.ppm"
done

# 100 ms a frame, looping; full frames, none cut down to what changed.
$convert -delay 10 -dispose None $frames -loop 0 +remap hold_indicator.gif
# The ten frames side by side (640 x 64, 8-bit binary PPM) as the tests' reference.
$convert $frames +append -depth 8 hold_indicator_frames.ppm
rm -f $frames

# A board on a stand with a pen: the program's icon.
icon() {  # name board-colour mark
  out=$1
  board=$2
  shift 2
  sizes=""
  for s in 16 32 48; do
    $convert -size 48x48 xc:none +antialias \
      -fill '#5A5A5A' -draw "rectangle 22,38 25,46" \
      -fill '#2E2E2E' -draw "rectangle 3,5 44,37" \
      -fill "$board" -draw "rectangle 6,8 41,34" \
      "$@" -resize ${s}x${s} png32:icon_$s.png
    sizes="$sizes icon_$s.png"
  done
  $convert $sizes "$out"
  rm -f $sizes
}
icon app.ico '#FFFFFF' -fill '#D23C3C' -draw "line 12,28 34,14" -draw "line 12,27 34,13" -draw "line 13,28 35,14"
icon tray_connected.ico '#E6FFE6' -fill '#1E9E3C' -draw "circle 23,21 31,21"
icon tray_disconnected.ico '#D2D2D2' -stroke '#C81E1E' -strokewidth 4 -draw "line 14,12 33,30" -draw "line 33,12 14,30"
