# Sourced by run_case.sh and update_case.sh: makes the files a scenario asks for in $work, makes
# $work the current folder and sets $args to the scenario's options. In the options of the "#! "
# line, "@CFG@" stands for a calibration file holding the "#< " lines, and "@DIR@" for a program
# folder holding the files of the "#f " lines, named by the relative path "program" so that the
# paths the replay prints are the same on every run:
#   #f NAME: TEXT          a line TEXT (ended by CRLF) added to the file NAME; "#f NAME:" alone
#                          makes the file without a line
#   #fn COUNT NAME: TEXT   the same for i = 01 to COUNT, with "%" in NAME and TEXT replaced by i
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
case=$(absolute "$case")
replay=$(absolute "$replay")
cd "$work"
cfg="$work/qvx.cfg"
dir="program"
mkdir -p "$dir"
if grep -q '^#< ' "$case"; then sed -n 's/^#< //p' "$case" >"$cfg"; fi
add_line() {  # NAME TEXT
  if [ -z "$2" ]; then : >>"$dir/$1"; else printf '%s\r\n' "$2" >>"$dir/$1"; fi
}
sed -n 's/^#f //p' "$case" | while IFS= read -r spec; do
  text=${spec#*:}
  add_line "${spec%%:*}" "${text# }"
done
sed -n 's/^#fn //p' "$case" | while IFS= read -r spec; do
  count=${spec%% *} rest=${spec#* }
  text=${rest#*:} i=1
  while [ "$i" -le "$count" ]; do
    n=$(printf '%02d' "$i")
    add_line "$(printf '%s' "${rest%%:*}" | sed "s/%/$n/g")" "$(printf '%s' "${text# }" | sed "s/%/$n/g")"
    i=$((i + 1))
  done
done
args=$(sed -n 's/^#! //p' "$case" | head -n 1 | sed "s|@CFG@|$cfg|g; s|@DIR@|$dir|g")
