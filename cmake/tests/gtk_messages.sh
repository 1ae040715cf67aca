#!/bin/sh
# Usage: gtk_messages.sh PROGRAM [OPTION...] [DOCUMENT...]
# A wx program run as a person runs it, once with a new document and once more per DOCUMENT opened
# from the command line: the main window shows, the About box opens from the menu's keys and closes,
# the exit keys end the program with status 0. GTK must accept every control's size, so standard
# error holds no Gtk-CRITICAL or Gtk-WARNING line.
#   --main TITLE            the main window's title (a regular expression)
#   --about TITLE KEYS KEY  the About box's title, the keys that open it, the key that closes it
#   --exit KEYS             the menu's keys that end the program
#   --delay MS              between the About and exit keys (xdotool's 12 unless given)
#   --tabs                  first run: twenty more documents by Ctrl+N (the tab bar scrolls), the last
#                           in one burst with the About keys, so that the menu's help text is shown
#                           before GTK has laid out the new tab
#   --preview TITLE KEYS    first run: the print preview opened by KEYS, closed by Escape
set -u
exe=$1
shift
main_title= about_title= about_keys= about_close= exit_keys= delay=12 tabs= preview_title= preview_keys=
while [ $# -gt 0 ]; do
  case $1 in
    --main) main_title=$2; shift 2 ;;
    --about) about_title=$2 about_keys=$3 about_close=$4; shift 4 ;;
    --exit) exit_keys=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --tabs) tabs=1; shift ;;
    --preview) preview_title=$2 preview_keys=$3; shift 3 ;;
    *) break ;;
  esac
done
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
fail() {
  echo "$1"
  [ -f "$dir/err" ] && cat "$dir/err"
  echo "0 passed, 1 failed"
  exit 1
}
[ -n "$main_title" ] && [ -n "$about_title" ] && [ -n "$exit_keys" ] || fail "usage: gtk_messages.sh PROGRAM --main TITLE --about TITLE KEYS KEY --exit KEYS ..."
# waits (up to 30 s) for a shown window of the program whose title matches; prints its id
shown() { timeout 30 xdotool search --sync --onlyvisible --all --pid "$pid" --name "$1" 2>/dev/null | head -n 1; }
# presses a key in a shown window (after a click into it when a third argument is given) until the
# window goes (a key sent before the window takes the focus is lost); up to 30 s
dismiss() {
  n=0
  while w=$(xdotool search --onlyvisible --all --pid "$pid" --name "$1" 2>/dev/null | head -n 1) && [ -n "$w" ]; do
    [ "$n" -ge 15 ] && return 1
    if [ -n "${3:-}" ]; then
      # the key goes to the window's canvas: a click into its bottom left corner gives it the focus
      eval "$(xdotool getwindowgeometry --shell "$w")"
      xdotool mousemove $((X + 10)) $((Y + HEIGHT - 10)) click 1
    fi
    xdotool windowfocus --sync "$w" key "$2" 2>/dev/null
    n=$((n + 1))
    k=0
    while [ "$k" -lt 20 ] && xdotool search --onlyvisible --all --pid "$pid" --name "$1" >/dev/null 2>&1; do
      sleep 0.1
      k=$((k + 1))
    done
  done
}
# types menu keys into the main window until a window whose title matches shows (keys sent while a
# loaded machine has not given the window the focus yet are lost); prints its id; up to 4 tries. Each
# try waits long enough for a slow window: keys repeated while the menu bars change hands (a window
# opening or the program closing) make GTK itself warn about the menu bar's window. The third
# argument is the delay between the keys in ms.
open_by_keys() {
  n=0
  while [ "$n" -lt 4 ]; do
    xdotool windowfocus --sync "$main" key --delay "$3" $2 2>/dev/null
    w=$(timeout 15 xdotool search --sync --onlyvisible --all --pid "$pid" --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && echo "$w" && return 0
    xdotool windowfocus --sync "$main" key Escape 2>/dev/null
    n=$((n + 1))
  done
  return 1
}
run=0
for doc in "" "$@"; do
  run=$((run + 1))
  rm -rf "$dir/home" && mkdir -p "$dir/home"
  XDG_CONFIG_HOME=$dir/home XDG_DATA_HOME=$dir/home "$exe" $doc 2>"$dir/err" &
  pid=$!
  main=$(shown "$main_title")
  [ -n "$main" ] || fail "run $run: the main window did not show"
  if [ "$run" -eq 1 ] && [ -n "$tabs" ]; then
    xdotool windowfocus --sync "$main" key --delay 150 $(printf 'ctrl+n %.0s' $(seq 19))
    about=$(open_by_keys "$about_title" "ctrl+n $about_keys" 0)
  else
    about=$(open_by_keys "$about_title" "$about_keys" "$delay")
  fi
  [ -n "$about" ] || fail "run $run: the About box did not open"
  dismiss "$about_title" "$about_close" || fail "run $run: the About box did not close"
  if [ "$run" -eq 1 ] && [ -n "$preview_title" ]; then
    preview=$(open_by_keys "$preview_title" "$preview_keys" "$delay")
    [ -n "$preview" ] || fail "run $run: the print preview did not open"
    dismiss "$preview_title" Escape click || fail "run $run: the print preview did not close"
  fi
  n=0
  while kill -0 "$pid" 2>/dev/null && [ "$n" -lt 4 ]; do
    xdotool windowfocus --sync "$main" key --delay "$delay" $exit_keys 2>/dev/null
    timeout 15 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done"
    n=$((n + 1))
  done
  kill -0 "$pid" 2>/dev/null && fail "run $run: the exit keys did not end the program"
  wait "$pid"
  status=$?
  pid=
  [ "$status" -eq 0 ] || fail "run $run: exit status $status"
  if grep -E "Gtk-(CRITICAL|WARNING)" "$dir/err" >/dev/null; then
    fail "run $run: GTK refused a control"
  fi
done
echo "1 passed, 0 failed"
