#!/bin/sh
# "kalmetra /p FILE" with no display at all: the page is printed to FILE.pdf (status 0), a reset
# cell is told on standard error naming the file, and a document it cannot read ends with status 1
# and its reason in Czech. The page is read back with poppler and checked on its pixels.
# Arguments: the program, the folder of the fixtures.
set -u
exe=$1
fixtures=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "$1"
  cat "$dir/err" 2>/dev/null
  echo "0 passed, 1 failed"
  exit 1
}
run() { env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=$dir XDG_DATA_HOME=$dir timeout 60 "$exe" /p "$1" 2>"$dir/err"; }

cp "$fixtures/triangle-free-move-cell.kmt" "$dir/vzor.kmt"
run "$dir/vzor.kmt"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "Buňku mřížky v dokumentu „$dir/vzor.kmt“ nelze nakreslit" "$dir/err" || fail "no word of the reset cell"
pdftoppm -r 36 -png -singlefile "$dir/vzor.pdf" "$dir/page" || fail "no page"
# the header line at the top is inked, the pattern below it is in the motif's colours
header=$(convert "$dir/page.png" -crop 100%x4%+0+8 +repage -colorspace gray -format '%[fx:minima]' info:)
colour=$(convert "$dir/page.png" -crop 60%x60%+60+80 +repage -colorspace HSL -channel G -separate -format '%[fx:mean]' info:)
awk -v h="$header" -v c="$colour" 'BEGIN { exit !(h < 0.5 && c > 0.3) }' || fail "page: header $header, colour $colour"

cp "$fixtures/damaged.kmt" "$dir/bad.kmt"
run "$dir/bad.kmt"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status for a damaged file"
grep -q "není dokument programu Kalmetra" "$dir/err" || fail "no reason for the damaged file"
[ -e "$dir/bad.pdf" ] && fail "a page for the damaged file"
echo "1 passed, 0 failed"
