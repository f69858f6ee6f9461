#!/usr/bin/env bash
# Korvane on a display scaled to DPI dots per inch (the prefix's LogPixels,
# in a prefix of its own): the 96-pixel box of the INI is shown as the box
# scaled, each cell shows exactly the thumbnail korvane-thumbnail makes for
# that box, the captions are drawn with the scaled font, and the grid
# follows the scaled cells; the picture window shows a picture 1:1; the INI
# keeps the box at 100 %.
#   scaled_display_e2e.sh KORVANE_EXE THUMBNAIL_EXE DPI BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
dpi=$3
e2e_begin "scaled display e2e at $dpi dpi" "$1" "$4"
tool=$2

e2e_private_prefix
"$WINELOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
    fail "could not set LogPixels"

# The INI's sizes at 100 %, scaled as the program scales them: halves away
# from zero.
scaled() { echo $((($1 * dpi + 48) / 96)); }
box=$(scaled 96)
space=$(scaled 10)
text=$(scaled 15)
margin=$((space / 2))
cell_w=$((box + space))
cell_h=$((3 * text + box + space))

mkdir -p "$work/pics" "$work/expected"
e2e_install_korvane "$work/app"
convert -size 300x200 gradient:'#ff2000-#2040ff' -type TrueColor "BMP3:$work/pics/a.bmp"
convert -size 400x250 gradient:'#10c010-#f0f020' -quality 90 "$work/pics/b.jpg"
convert -size 150x300 gradient:'#800080-#00ffff' "$work/pics/c.png"
convert -size 200x120 gradient:'#ffff00-#0000a0' -colors 64 "$work/pics/d.gif"
convert -size 260x180 gradient:'#00ffc0-#c00040' -quality 80 "$work/pics/e.webp"
convert -size 90x60 gradient:'#ff00ff-#00ff00' "$work/pics/f.png"
convert -size 800x600 gradient:'#202020-#f0e0d0' -quality 85 "$work/pics/g.jpg"
convert -size 640x640 radial-gradient:'#ffffff-#ff0000' "$work/pics/h.png"
# A colour of its own, for the picture window.
convert -size 200x100 xc:'rgb(201,13,77)' -type TrueColor "BMP3:$work/pics/z.bmp"
pictures=(a.bmp b.jpg c.png d.gif e.webp f.png g.jpg h.png z.bmp)
for picture in "${pictures[@]}"; do
    "$WINELOADER" "$tool" --box "${box}x${box}" -o "$(e2e_winpath "$work/expected")" \
        "$(e2e_winpath "$work/pics/$picture")" >/dev/null 2>&1 || fail "korvane-thumbnail refused $picture"
done

# A focus colour nothing else on the screen has marks the current cell.
printf '[color]\r\nForcusColor=3386129\r\n[size]\r\nIconSizeX=96\r\nIconSizeY=96\r\n[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=0\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=1240\r\nWindowHeight=980\r\n' \
    "$(e2e_winpath "$work/pics")" > "$work/app/Korvane.ini"

e2e_start_korvane "$work/app" pics
e2e_on_fail() { cp "$work/shot.png" "$KORVANE_BUILD/e2e-scaled-$dpi-failed.png"; }

shot() { import -display "$DISPLAY" -window root "$work/shot.png"; }
# Box "W H X Y" of the current cell on the last shot.
focus_box() {
    read -r w h x y < <(convert "$work/shot.png" -fill black +opaque 'rgb(17,171,51)' -format '%@\n' info: \
        2>/dev/null | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/')
}
e2e_until 'shot; focus_box; [ "$w $h" = "$cell_w $cell_h" ]' ||
    fail "first cell box is ${w}x${h}, not ${cell_w}x${cell_h}"
x0=$x y0=$y
eval "$(xdotool getwindowgeometry --shell "$window")"
columns=$(((WIDTH - 2 * (x0 - X)) / cell_w))
[ "$columns" -ge 2 ] && [ "$columns" -lt ${#pictures[@]} ] || fail "$columns columns do not make two rows"

# The top-left corner of the cell of index (1-based) on the screen.
cell_at() { cx=$((x0 + (($1 - 1) % columns) * cell_w)) cy=$((y0 + (($1 - 1) / columns) * cell_h)); }
# Whether the cell of index shows picture's thumbnail pixel for pixel, 1:1
# and centred in the scaled box; sets differing.
cell_shows() { # index picture
    local expected="$work/expected/$2.bmp" tw th
    read -r tw th < <(identify -format '%w %h\n' "$expected")
    cell_at "$1"
    local px=$((cx + margin + (box - tw) / 2)) py=$((cy + margin + text + (box - th) / 2))
    convert "$work/shot.png" -crop "${tw}x${th}+${px}+${py}" +repage "$work/cell.png"
    differing=$(compare -metric AE "$work/cell.png" "$expected" null: 2>&1 || true)
    [ "$differing" = 0 ]
}
all_shown() {
    local i
    for i in "${!pictures[@]}"; do cell_shows $((i + 1)) "${pictures[$i]}" || return 1; done
}
e2e_until 'shot; all_shown' 30 || true
for i in "${!pictures[@]}"; do
    cell_shows $((i + 1)) "${pictures[$i]}" || fail "cell $((i + 1)) shows ${pictures[$i]} with $differing pixels different"
done
cp "$work/shot.png" "$KORVANE_BUILD/e2e-scaled-$dpi.png"

# The captions: the size line of the second cell (on white) is as tall as
# the scaled font's digits, well over what the 15-pixel font would draw.
cell_at 2
read -r glyphs < <(convert "$work/shot.png" -crop "${box}x${text}+$((cx + margin))+$((cy + margin + text + box))" \
    +repage -trim -format '%h\n' info:)
[ $((glyphs * 10)) -ge $((text * 6)) ] && [ "$glyphs" -le "$text" ] ||
    fail "the size line's digits are $glyphs pixels high, not those of a $text-pixel font"

# The grid follows: End makes the last item current, in the second row.
e2e_keys "$window" key End
cell_at ${#pictures[@]}
e2e_until 'shot; focus_box; [ "$w $h $x $y" = "$cell_w $cell_h $cx $cy" ]' ||
    fail "the last cell is at $x,$y (${w}x${h}), not at $cx,$cy"

# The picture window is a viewer: the last picture 1:1, 200 x 100 pixels
# of the display.
e2e_keys "$window" key shift+Return
picture=$(e2e_wait_window '^z\.bmp  [0-9]+ / [0-9]+  200 x 100  100%$')
[ -n "$picture" ] || fail "no picture window"
shown() {
    eval "$(xdotool getwindowgeometry --shell "$picture")"
    read -r pw ph < <(convert "$work/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
        -fill black +opaque 'rgb(201,13,77)' -format '%@\n' info: 2>/dev/null | sed -E 's/^([0-9]+)x([0-9]+).*/\1 \2/')
}
e2e_until 'shot; shown; [ "$pw $ph" = "200 100" ]' || fail "the picture window shows ${pw}x${ph}, not 200x100"
e2e_wait_active "$picture" || fail "the picture window did not become active"
e2e_keys "$picture" key Escape
e2e_until '! xdotool search --onlyvisible --name "^z\.bmp  " >/dev/null 2>&1' || fail "Esc did not close the picture window"
e2e_wait_active "$window" || fail "the main window did not become active again"

# A step of the box is 16 at 100 %: 112 in the INI, shown scaled.
larger=$(scaled 112)
e2e_keys "$window" key plus
e2e_until 'shot; focus_box; [ "$w $h" = "$((larger + space)) $((3 * text + larger + space))" ]' ||
    fail "after a step the current cell is ${w}x${h}, not for a box of $larger"

e2e_close_korvane
grep -qx 'IconSizeX=112' <(tr -d '\r' < "$app/Korvane.ini") || fail "the INI does not keep the box at 100 %"
echo "scaled display e2e at $dpi dpi: passed"
