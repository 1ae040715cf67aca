#!/bin/sh
# "kalmetra /p FILE" with a FILE it cannot print (damaged, or a cell too large to draw) says why on
# standard error and ends with a non-zero status instead of waiting at a message box; no page is
# written. The message names the file, and what a killed save left beside the file is gone.
# Arguments: the program, the file, the text the message must hold.
set -u
exe=$1
fixture=$2
expected=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$fixture" "$dir/doc.kmt"
# a temporary of a save killed between linking and renaming, under a writer that is gone
sh -c 'exit 0' &
gone=$!
wait "$gone"
stale="$dir/.doc.kmt.tmp-$gone-Kx81Qp"
echo half >"$stale"
XDG_CONFIG_HOME=$dir XDG_DATA_HOME=$dir timeout 60 "$exe" /p "$dir/doc.kmt" 2>"$dir/err"
status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
  echo "exit status $status"
  echo "0 passed, 1 failed"
  exit 1
fi
if ! grep -q "$expected" "$dir/err" || ! grep -qF "„$dir/doc.kmt“" "$dir/err" || [ -e "$dir/doc.pdf" ] ||
  [ -e "$stale" ]; then
  cat "$dir/err"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
