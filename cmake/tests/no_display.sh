#!/bin/sh
# A GUI program started where there is no display says so in its own words on standard error and
# ends with status 1, without wx's English message. Arguments: the program, the text it must say.
set -u
exe=$1
expected=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=$dir XDG_DATA_HOME=$dir timeout 60 "$exe" 2>"$dir/err"
status=$?
if [ "$status" -ne 1 ] || ! grep -qF "$expected" "$dir/err" || grep -q "Unable to initialize" "$dir/err"; then
  echo "exit status $status"
  cat "$dir/err"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
