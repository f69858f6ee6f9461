#!/usr/bin/env bash
# Starts Korvane.exe on a folder of BMP, JPEG, PNG, GIF and WebP pictures (a
# JPEG among them stored turned, with an Exif orientation) and checks on
# screenshots that each cell shows exactly the thumbnail korvane-thumbnail
# makes, and that a picture copied in or deleted from outside shows up or
# goes by itself.   thumbnails_e2e.sh KORVANE_EXE THUMBNAIL_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "thumbnails e2e" "$1" "$3"
tool=$2

mkdir -p "$work/pics" "$work/spare" "$work/expected"
e2e_install_korvane "$work/app"
# Pictures whose every thumbnail pixel differs from its neighbours' cells.
convert -size 300x200 gradient:'#ff2000-#2040ff' -type TrueColor "BMP3:$work/pics/a.bmp"
convert -size 400x250 gradient:'#10c010-#f0f020' -quality 90 "$work/pics/b.jpg"
convert -size 150x300 gradient:'#800080-#00ffff' "$work/pics/c.png"
convert -size 500x500 radial-gradient:'#ffffff-#ff0000' "$work/spare/d.png"
convert -size 200x120 gradient:'#ffff00-#0000a0' -colors 64 "$work/pics/e.gif"
convert -size 260x180 gradient:'#00ffc0-#c00040' -quality 80 "$work/pics/f.webp"
# Stored a quarter turn anticlockwise (Exif orientation 6): shown 250 x 400.
convert -size 400x250 gradient:'#ff8000-#002080' -quality 90 "$work/g-stored.jpg"
python3 - "$work/g-stored.jpg" "$work/pics/g.jpg" <<'PY'
import struct, sys
jpeg = open(sys.argv[1], 'rb').read()
tiff = b'II' + struct.pack('<HI', 42, 8) + struct.pack('<H', 1) + struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0) + struct.pack('<I', 0)
segment = b'Exif\0\0' + tiff
open(sys.argv[2], 'wb').write(jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(segment) + 2) + segment + jpeg[2:])
PY
for picture in "$work"/pics/* "$work"/spare/*; do
    "$WINELOADER" "$tool" --box 96x96 -o "$(e2e_winpath "$work/expected")" "$(e2e_winpath "$picture")" >/dev/null 2>&1 ||
        fail "korvane-thumbnail refused $picture"
done

printf '%s[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=1\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=900\r\nWindowHeight=500\r\n' \
    "$e2e_cells_ini" "$(e2e_winpath "$work/pics")" > "$work/app/Korvane.ini"

e2e_start_korvane "$work/app" pics

# Box 96: cells of 106 x 151 (space 10, captions of 15), the picture box at
# (5, 20) in the cell. The first item is current at the view's origin.
e2e_until 'e2e_shot; e2e_first_cell; [ "$w $h" = "106 151" ]' || fail "first cell box is ${w}x${h}, not 106x151"
e2e_cells_show 1 a.bmp 2 b.jpg 3 c.png 4 e.gif 5 f.webp 6 g.jpg
read -r gw gh < <(identify -format '%w %h\n' "$work/expected/g.jpg.bmp")
{ [ "$gh" = 96 ] && [ "$gw" -lt 96 ]; } || fail "the turned JPEG's thumbnail is ${gw}x${gh}, not upright"
cp "$work/shot.png" "$KORVANE_BUILD/e2e-thumbnails.png"
# The test uses the first row only: seven cells must fit across the view,
# which spans the window less its frame on either side.
eval "$(xdotool getwindowgeometry --shell "$window")"
columns=$(((WIDTH - 2 * (x0 - X)) / 106))
[ "$columns" -ge 7 ] || fail "window too narrow: $columns columns"

# From outside: a picture copied in comes at the end with its thumbnail,
# a deleted one goes and the rest close up.
cp "$work/spare/d.png" "$work/pics/d.png"
e2e_cells_show 7 d.png
rm "$work/pics/a.bmp"
e2e_cells_show 1 b.jpg 6 d.png

e2e_close_korvane
echo "thumbnails e2e: passed"
