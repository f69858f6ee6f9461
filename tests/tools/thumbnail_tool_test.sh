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
# A condition of several commands is a function of its own.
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
run --box 12x "$(native "$picture")" >/dev/null; status=$?
check "a box without its height is a usage error" [ $status -eq 2 ]
check "the usage text says that a box that is not square stretches" grep -q 'stretched' "$work/stderr"

out=$(run --box 2 "$(native "$picture")"); status=$?
fits_two() { [ $status -eq 0 ] && awk -F'\t' '$4 <= 2 && $5 <= 2 && ($4 == 2 || $5 == 2) {found=1} END {exit !found}' <<<"$out"; }
check "--box N is the square box N x N" fits_two

# A folder whose name ends in a double-byte character with a backslash as
# its second byte (ソ is 0x83 0x5C in code page 932): the thumbnail goes inside.
run -o "$(native "$work/ソ")" "$(native "$picture")" >/dev/null; status=$?
written_inside() { [ $status -eq 0 ] && [ -f "$work/ソ/rgb24.bmp.bmp" ]; }
check "a folder ending in ソ gets the thumbnail inside" written_inside
check "nothing is written beside that folder" [ ! -e "$work/ソrgb24.bmp.bmp" ]

# An RLE8 picture of 16385 x 16384 with a stream that could paint it: read,
# but its 32-bit bitmap is larger than any Korvane makes.
huge=$work/huge-rle.bmp
{
    printf 'BM\x00\x00\x00\x00\x00\x00\x00\x00\x36\x04\x00\x00'
    printf '\x28\x00\x00\x00\x01\x40\x00\x00\x00\x40\x00\x00\x01\x00\x08\x00'
    printf '\x01\x00\x00\x00\xE0\xC8\x10\x00'
    head -c $((16 + 1024 + 1100000)) /dev/zero
} > "$huge"
out=$(run "$(native "$huge")" "$(native "$picture")"); status=$?
check "a picture read without a bitmap makes the status 1" [ $status -eq 1 ]
check "and its line says so" grep -q "huge-rle.bmp	16385	16384	no bitmap\$" <<<"$out"
check "the other file is still made" grep -q "rgb24.bmp	.*	.*	.*	" <<<"$out"

out=$(run --box 0x0 -o "$(native "$work/out")" "$(native "$picture")"); status=$?
check "a BMP reads at its own size with box 0x0" [ $status -eq 0 ]
IFS=$'\t' read -r path width height bitmap_width bitmap_height <<<"$out"
check "the line names the input" [ "$path" = "$(native "$picture")" ]
same_size() { [ -n "$width" ] && [ "$width" = "$bitmap_width" ] && [ "$height" = "$bitmap_height" ]; }
check "box 0x0 keeps the size" same_size
written=$work/out/rgb24.bmp.bmp
check "the thumbnail is written as FILE.bmp" [ -f "$written" ]
if [ -f "$written" ]; then
    bmp_of_bitmap() {
        [ "$(head -c 2 "$written")" = BM ] && [ "$(stat -c %s "$written")" -eq $((54 + bitmap_width * bitmap_height * 4)) ]
    }
    check "a 32-bit BMP of the bitmap's size" bmp_of_bitmap
fi

out=$(run --box 2x2 "$(native "$work/notes.txt")" "$(native "$picture")"); status=$?
check "one unreadable file makes the status 1" [ $status -eq 1 ]
check "the unreadable file is reported" grep -q "notes.txt	unsupported" <<<"$out"
check "the other file is still made, within the box" \
    awk -F'\t' '$1 ~ /rgb24/ && $4 <= 2 && $5 <= 2 && ($4 == 2 || $5 == 2) {found=1} END {exit !found}' <<<"$out"

# Every file passes the JPEG reader first, and damage is read past: none of
# the libraries' messages may reach standard error, only the tool's lines.
cut=$work/cut.jpg
head -c 800 "$fixtures/fuzz_jpeg/rgb.jpg" > "$cut"
out=$(run "$(native "$fixtures/fuzz_png/gray4.png")" "$(native "$picture")" "$(native "$cut")" \
    "$(native "$work/notes.txt")"); status=$?
# Wine's own diagnostics, when its runner lets them through, are not the tool's.
silent() { ! grep -v -E '^[0-9a-f]+:(fixme|err|warn|trace):' "$work/stderr" | grep -q .; }
check "PNG, BMP, a damaged JPEG and a text file put nothing on standard error" silent
check "one line a file" [ "$(wc -l <<<"$out")" -eq 4 ]
check "the damaged JPEG is still read" grep -q "cut.jpg	.*	.*	.*	" <<<"$out"
check "only the text file is unsupported" [ "$(grep -c '	unsupported$' <<<"$out")" -eq 1 ]

# GIF and WebP are built in on every build, and a JPEG stored turned (Exif
# orientation 6) is read upright.
out=$(run "$(native "$fixtures/fuzz_gif/interlaced.gif")" "$(native "$fixtures/fuzz_webp/lossy_alpha.webp")" \
    "$(native "$fixtures/fuzz_webp/animated.webp")" "$(native "$fixtures/fuzz_exif/rotated6.jpg")"); status=$?
check "GIF, WebP and an animated WebP are read" [ $status -eq 0 ]
check "the GIF's size" grep -q "interlaced.gif	24	16	24	16\$" <<<"$out"
check "a turned JPEG is reported and made upright" grep -q "rotated6.jpg	16	24	16	24\$" <<<"$out"

echo "$failures failed"
[ $failures -eq 0 ]
