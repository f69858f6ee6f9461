#!/usr/bin/env bash
# thumbnail_identity_test.sh FIXTURES REFERENCE TOOL [RUNNER]
# TOOL (run through RUNNER, an emulator) must print the same lines, exit with
# the same status and write the same bytes as REFERENCE, another build's
# korvane-thumbnail, on every fixture and on larger generated pictures, for
# boxes that shrink by the decoder, by the resampler or not at all.
set -uo pipefail
fixtures=$1 reference=$2 tool=$3 runner=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# One folder of inputs with unique names, so that the outputs do not collide.
mkdir -p "$work/in"
for file in "$fixtures"/*/*; do
    cp "$file" "$work/in/$(basename "$(dirname "$file")")_$(basename "$file")"
done
# Pictures large enough for the decoder's reduction and the resampler's
# filters; whatever their exact bytes, both tools read the same files.
convert -size 613x409 gradient:'#f08020-#2040c0' -swirl 90 "$work/in/swirl.ppm"
convert "$work/in/swirl.ppm" -quality 85 "$work/in/large.jpg"
convert "$work/in/swirl.ppm" -quality 75 -interlace JPEG "$work/in/large_progressive.jpg"
convert "$work/in/swirl.ppm" -interlace PNG "$work/in/large_interlaced.png"
convert "$work/in/swirl.ppm" -colors 200 "$work/in/large_palette.png"
convert "$work/in/swirl.ppm" -type TrueColor "BMP3:$work/in/large.bmp"
convert -size 1500x7 gradient:white-black "BMP3:$work/in/thin.bmp"
rm "$work/in/swirl.ppm"

for box in 0x0 1x1 32x32 100x60 128x128 256x256; do
    for build in reference tool; do
        mkdir -p "$work/$build/$box"
        if [ $build = reference ]; then
            (cd "$work/in" && "$reference" --box "$box" -o "$work/$build/$box" *) >"$work/$build/$box.out" 2>/dev/null
        else
            (cd "$work/in" && $runner "$tool" --box "$box" -o "$work/$build/$box" *) >"$work/$build/$box.out" 2>/dev/null
        fi
        echo $? >"$work/$build/$box.status"
        # Without the file written, whose folder differs; diff -r compares those.
        { cut -f 1-5 "$work/$build/$box.out"; cat "$work/$build/$box.status"; } >"$work/$build/$box.lines"
    done
    if diff "$work/reference/$box.lines" "$work/tool/$box.lines" >"$work/diff" &&
        diff -r "$work/reference/$box" "$work/tool/$box" >>"$work/diff" &&
        { [ $box = 1x1 ] || [ -n "$(ls "$work/tool/$box")" ]; }; then
        echo "ok: box $box, $(ls "$work/tool/$box" | wc -l) thumbnails the same"
    else
        echo "FAILED: box $box differs or made nothing:"
        head -n 20 "$work/diff"
        failures=$((failures + 1))
    fi
done

echo "$failures failed"
[ $failures -eq 0 ]
