#!/usr/bin/env bash
# Korvane.exe opened on a folder, closed and opened again: the second time
# the thumbnails come from the cache file beside it (the pictures are
# spoiled in between, keeping their size and write time, so no decoder could
# make them), pixel for pixel the ones korvane-thumbnail makes. With
# [cache] Use=0 no cache file is written.
#   thumbnail_cache_e2e.sh KORVANE_EXE THUMBNAIL_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "thumbnail cache e2e" "$1" "$3"
tool=$2

mkdir -p "$work/pics" "$work/expected"
e2e_install_korvane "$work/app"
convert -size 300x200 gradient:'#ff2000-#2040ff' -type TrueColor "BMP3:$work/pics/a.bmp"
convert -size 400x250 gradient:'#10c010-#f0f020' -quality 90 "$work/pics/b.jpg"
convert -size 150x300 gradient:'#800080-#00ffff' "$work/pics/c.png"
for picture in "$work"/pics/*; do
    "$WINELOADER" "$tool" --box 96x96 -o "$(e2e_winpath "$work/expected")" "$(e2e_winpath "$picture")" >/dev/null 2>&1 ||
        fail "korvane-thumbnail refused $picture"
done
write_ini() { # extra-lines
    printf '%s%s[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=0\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=900\r\nWindowHeight=500\r\n' \
        "$e2e_cells_ini" "$1" "$(e2e_winpath "$work/pics")" > "$work/app/Korvane.ini"
}
show_folder() {
    e2e_start_korvane "$work/app" pics
    e2e_until 'e2e_shot; e2e_first_cell; [ "$w $h" = "106 151" ]' || fail "first cell box is ${w}x${h}, not 106x151"
    e2e_cells_show 1 a.bmp 2 b.jpg 3 c.png
}

write_ini ""
show_folder
e2e_close_korvane
[ -s "$work/app/KorvaneCache.db" ] || fail "no cache file beside Korvane.exe"

for picture in "$work"/pics/*; do
    cp -p "$picture" "$work/original"
    head -c "$(stat -c %s "$work/original")" /dev/zero | tr '\0' 'x' > "$picture"
    touch -r "$work/original" "$picture"
done
show_folder
e2e_close_korvane

rm -f "$work"/app/KorvaneCache.db*
write_ini $'[cache]\r\nUse=0\r\n'
e2e_start_korvane "$work/app" pics
e2e_shot
e2e_close_korvane
[ ! -e "$work/app/KorvaneCache.db" ] || fail "a cache file was written with Use=0"
grep -q '^Use=0' <(tr -d '\r' < "$work/app/Korvane.ini") || fail "Use=0 was not kept"
echo "thumbnail cache e2e: passed"
