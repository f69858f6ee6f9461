#!/usr/bin/env bash
# thumbnail_tool_test.sh FIXTURES TOOL [RUNNER]
set -uo pipefail
fixtures=$1 tool=$(realpath "$2") runner=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Paths as the tool sees them: Wine's Z: drive for the Windows build.
native() { if [[ $tool == *.exe ]]; then echo "Z:$(echo "$1" | tr / '\\')"; else echo "$1"; fi; }
# A run that hangs ends after run_limit seconds (status 124).
run() { timeout "${run_limit:-100}" $runner "$tool" "$@" 2>"$work/stderr" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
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

run --box 99999x99999 "$(native "$picture")" >/dev/null; status=$?
check "a box side past 65535 is a usage error" [ $status -eq 2 ]
check "which says the range, not the form" grep -q '0 to 65535' "$work/stderr"

out=$(run --box 2 "$(native "$picture")"); status=$?
fits_two() { [ $status -eq 0 ] && awk -F'\t' '$4 <= 2 && $5 <= 2 && ($4 == 2 || $5 == 2) {found=1} END {exit !found}' <<<"$out"; }
check "--box N is the square box N x N" fits_two

# --view: the picture window's fitted picture, the same size as the
# thumbnail for that box (its pixels are the loader tests' to check).
out=$(run --box 2 --view "$(native "$picture")"); status=$?
check "--view fits into the box as well" fits_two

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
IFS=$'\t' read -r path width height bitmap_width bitmap_height output <<<"$out"
check "the line names the input" [ "$path" = "$(native "$picture")" ]
check "and the file written" [ "$output" = "$(native "$work/out/rgb24.bmp.bmp")" ]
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

# Thumbnails never replace a file: not an input named like another input's
# thumbnail, not what an earlier run left. Two inputs of one name get two.
mkdir -p "$work/names/d1" "$work/names/d2" "$work/names/out"
cp "$picture" "$work/names/x"
cp "$fixtures/fuzz_png/gray4.png" "$work/names/x.bmp"
cp "$work/names/x.bmp" "$work/names/x.bmp.original"
out=$(cd "$work/names" && run --box 32 -o . x x.bmp); status=$?
check "an input in the thumbnail's place is kept" cmp -s "$work/names/x.bmp" "$work/names/x.bmp.original"
check "and the run says so" grep -q 'x.bmp exists; not replaced' "$work/stderr"
check "with status 1" [ $status -eq 1 ]
check "the other thumbnail is made of the input itself" grep -q "^x.bmp	11	5	11	5	.*x.bmp.bmp\$" <<<"$out"
cp "$picture" "$work/names/d1/p.bmp"
cp "$fixtures/fuzz_png/gray4.png" "$work/names/d2/p.bmp"
printf 'an earlier run\n' > "$work/names/out/p.bmp.3.bmp"
out=$(run -o "$(native "$work/names/out")" "$(native "$work/names/d1/p.bmp")" "$(native "$work/names/d2/p.bmp")" \
    "$(native "$work/names/d1/p.bmp")"); status=$?
check "the first of a name gets NAME.bmp" grep -q "d1.p\.bmp	3	3	3	3	.*out.p\.bmp\.bmp\$" <<<"$out"
check "the second NAME.2.bmp" grep -q "d2.p\.bmp	11	5	11	5	.*out.p\.bmp\.2\.bmp\$" <<<"$out"
bmp_sized() { [ "$(stat -c %s "$1")" -eq $((54 + $2 * 4)) ]; }
check "each of its own picture" eval 'bmp_sized "$work/names/out/p.bmp.bmp" 9 && bmp_sized "$work/names/out/p.bmp.2.bmp" 55'
check "a file in the third one's place is kept" [ "$(cat "$work/names/out/p.bmp.3.bmp")" = "an earlier run" ]
check "with status 1" [ $status -eq 1 ]
mkdir -p "$work/again"
printf 'an earlier run\n' > "$work/again/rgb24.bmp.bmp"
run -o "$(native "$work/again")" "$(native "$picture")" >/dev/null; status=$?
check "a thumbnail an earlier run left is kept" [ "$(cat "$work/again/rgb24.bmp.bmp")" = "an earlier run" ]
check "with status 1" [ $status -eq 1 ]

# Reading a FIFO would wait for a writer for ever.
if mkfifo "$work/fifo.bmp"; then
    out=$(run_limit=30 run "$(native "$work/fifo.bmp")" "$(native "$picture")"); status=$?
    check "a FIFO is unsupported at once" [ $status -eq 1 ]
    check "and said to be" grep -q "fifo.bmp	unsupported\$" <<<"$out"
    check "the file after it is still made" grep -q "rgb24.bmp	3	3	3	3\$" <<<"$out"
fi

# Names that code page 932 cannot hold are read, written and printed as
# themselves (UTF-8), never as a neighbour such as a.bmp.
mkdir -p "$work/wide"
cp "$picture" "$work/wide/a.bmp"
cp "$fixtures/fuzz_png/gray4.png" "$work/wide/ä.bmp"
cp "$fixtures/fuzz_png/gray4.png" "$work/wide/한.bmp"
out=$(run -o "$(native "$work/wide/출력")" "$(native "$work/wide/ä.bmp")" "$(native "$work/wide/한.bmp")"); status=$?
check "files named outside the code page are read" [ $status -eq 0 ]
check "ä.bmp is itself, not a.bmp" grep -q "ä\.bmp	11	5	11	5	.*출력.ä\.bmp\.bmp\$" <<<"$out"
check "한.bmp is itself" grep -q "한\.bmp	11	5	11	5	.*출력.한\.bmp\.bmp\$" <<<"$out"
check "their thumbnails are written under their names" \
    eval 'bmp_sized "$work/wide/출력/ä.bmp.bmp" 55 && bmp_sized "$work/wide/출력/한.bmp.bmp" 55'

# Several files at once: the very lines, files and status of one at a time,
# in argument order, over every fixture (read, damaged, refused) and a name
# given twice.
mkdir -p "$work/many"
for file in "$fixtures"/*/*; do
    cp "$file" "$work/many/$(basename "$(dirname "$file")")_$(basename "$file")"
done
cp "$picture" "$work/many/twice"
cp "$fixtures/fuzz_png/gray4.png" "$work/many/twice.2"
for jobs in 1 4; do
    (cd "$work/many" && run -j $jobs --box 48x32 -o "$work/j$jobs" * twice) >"$work/j$jobs.out"
    echo $? >"$work/j$jobs.status"
    sed "s|j$jobs|jN|" "$work/j$jobs.out" >"$work/j$jobs.lines"
done
same_as_one() {
    cmp -s "$work/j1.lines" "$work/j4.lines" && cmp -s "$work/j1.status" "$work/j4.status" &&
        diff -r "$work/j1" "$work/j4" >/dev/null && [ "$(wc -l <"$work/j1.out")" -gt 20 ]
}
check "-j 4 prints, writes and exits as -j 1" same_as_one
# An input that an earlier file's thumbnail becomes is read once written.
mkdir -p "$work/chain"
cp "$picture" "$work/chain/y"
out=$(cd "$work/chain" && run -j 4 -o . y y.bmp); status=$?
check "-j 4 reads a thumbnail of the same run as -j 1 does" grep -q "^y.bmp	3	3	3	3	.*y.bmp.bmp\$" <<<"$out"
run -j x "$(native "$picture")" >/dev/null; status=$?
check "-j wants a number" [ $status -eq 2 ]

echo "$failures failed"
[ $failures -eq 0 ]
