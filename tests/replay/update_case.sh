#!/bin/sh
# Rewrites the expected lines ("#> ") of scenario CASE with what qvx_replay prints for it now, in
# the place of the old ones. Read the diff before committing: every changed line needs a reason.
# usage: update_case.sh REPLAY CASE
set -eu
replay=$1 case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/prepare_case.sh"
# shellcheck disable=SC2086 # the options are words
"$replay" $args "$case" | tr -d '\r' | sed 's/^/#> /' >"$work/actual"
awk -v actual="$work/actual" '
  /^#>/ { if (!done) { while ((getline line < actual) > 0) print line; done = 1 } next }
  { print }
  END { if (!done) while ((getline line < actual) > 0) print line }
' "$case" >"$work/new"
cat "$work/new" >"$case"
