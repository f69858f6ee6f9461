#!/usr/bin/env bash
# thumbnail_tool_test.sh FIXTURES TOOL [RUNNER]
set -uo pipefail
fixtures=$1 tool=$2 runner=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Paths as the tool sees them: Wine's Z: drive for the Windows build.
native() { if [[ $tool == *.exe ]]; then echo "Z:$(echo "$1" | tr / '\\')"; else echo "$1"; fi; }
run() { $runner "$tool" "$@" 2>"$work/stderr" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
check() { # description condition...
    local description=$1
    shift
    if "$@"; then echo "ok: $description"; else echo "FAILED: $description"; failures=$((failures + 1)); fi
}

picture=$fixtures/fuzz_bmp/rgb24.bmp
printf 'just text\n' > "$work/notes.txt"

run >/dev/null; status=$?
check "no file is a usage error" [ $status -eq 2 ]
check "a usage error says how to call it" grep -q '^usage:' "$work/stderr"
run --box 12 "$(native "$picture")" >/dev/null; status=$?
check "a box without its height is a usage error" [ $status -eq 2 ]

out=$(run --box 0x0 -o "$(native "$work/out")" "$(native "$picture")"); status=$?
check "a BMP reads at its own size with box 0x0" [ $status -eq 0 ]
IFS=$'\t' read -r path width height bitmap_width bitmap_height <<<"$out"
check "the line names the input" [ "$path" = "$(native "$picture")" ]
check "box 0x0 keeps the size" [ -n "$width" ] && [ "$width" = "$bitmap_width" ] && [ "$height" = "$bitmap_height" ]
written=$work/out/rgb24.bmp.bmp
check "the thumbnail is written as FILE.bmp" [ -f "$written" ]
if [ -f "$written" ]; then
    check "a 32-bit BMP of the bitmap's size" [ "$(head -c 2 "$written")" = BM ] &&
        [ "$(stat -c %s "$written")" -eq $((54 + bitmap_width * bitmap_height * 4)) ]
fi

out=$(run --box 2x2 "$(native "$work/notes.txt")" "$(native "$picture")"); status=$?
check "one unreadable file makes the status 1" [ $status -eq 1 ]
check "the unreadable file is reported" grep -q "notes.txt	unsupported" <<<"$out"
check "the other file is still made, within the box" \
    awk -F'\t' '$1 ~ /rgb24/ && $4 <= 2 && $5 <= 2 && ($4 == 2 || $5 == 2) {found=1} END {exit !found}' <<<"$out"

echo "$failures failed"
[ $failures -eq 0 ]
