#!/bin/sh
# The program run as a person runs it, on the display it is given (the tests' bare one, or one with
# a window manager): the main window shows, the About box opens from the menu's keys and closes with
# Escape, Soubor > Konec ends the program. GTK must accept every control's size, so standard error
# holds no Gtk-CRITICAL or Gtk-WARNING line (under a window manager the first show must not be laid
# out below the menu bar's minimum either).
set -u
exe=$1
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
fail() {
  echo "$1"
  [ -f "$dir/err" ] && cat "$dir/err"
  echo "0 passed, 1 failed"
  exit 1
}
# types keys into the main window until a window whose title matches shows (keys sent before a
# loaded machine gives the window the focus are lost); prints its id; up to 4 tries of 15 s
open_by_keys() {
  n=0
  while [ "$n" -lt 4 ]; do
    xdotool windowfocus --sync "$main" key --delay 50 $2 2>/dev/null
    w=$(timeout 15 xdotool search --sync --onlyvisible --all --pid "$pid" --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && echo "$w" && return 0
    xdotool windowfocus --sync "$main" key Escape 2>/dev/null
    n=$((n + 1))
  done
  return 1
}
XDG_CONFIG_HOME=$dir/home "$exe" 2>"$dir/err" &
pid=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --all --pid "$pid" --name '^Generátor spirolaterál$' 2>/dev/null | head -n 1)
[ -n "$main" ] || fail "the main window did not show"
about=$(open_by_keys '^O programu$' 'alt+o')
[ -n "$about" ] || fail "the About box did not open"
n=0
while xdotool search --onlyvisible --all --pid "$pid" --name '^O programu$' >/dev/null 2>&1; do
  [ "$n" -ge 50 ] && fail "the About box did not close"
  [ $((n % 10)) -eq 0 ] && xdotool windowfocus --sync "$about" key Escape 2>/dev/null
  sleep 0.1
  n=$((n + 1))
done
n=0
while kill -0 "$pid" 2>/dev/null && [ "$n" -lt 4 ]; do
  xdotool windowfocus --sync "$main" key --delay 50 alt+s k 2>/dev/null
  timeout 15 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done"
  n=$((n + 1))
done
kill -0 "$pid" 2>/dev/null && fail "Konec did not end the program"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status"
grep -E "Gtk-(CRITICAL|WARNING)" "$dir/err" >/dev/null && fail "GTK refused a control"
echo "1 passed, 0 failed"
