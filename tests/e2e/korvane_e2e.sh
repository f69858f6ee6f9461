#!/usr/bin/env bash
# Starts Korvane.exe on a prepared folder, presses keys, checks where the
# current cell is drawn on a screenshot, closes the window and checks the
# Korvane.ini it wrote.   korvane_e2e.sh KORVANE_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin e2e "$1" "$2"

# The program beside its own INI, and a folder of twelve files.
mkdir -p "$work/pics"
e2e_install_korvane "$work/app"
for i in $(seq 10 21); do head -c $((i * 1000)) /dev/zero > "$work/pics/p$i.dat"; done
folder=$(e2e_winpath "$work/pics")
# A focus colour (red 17, green 171, blue 51) that nothing else on the screen has.
printf '[color]\r\nForcusColor=3386129\r\n[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=0\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=700\r\nWindowHeight=500\r\n' \
    "$folder" > "$work/app/Korvane.ini"

e2e_start_korvane "$work/app" pics

# Bounding box "W H X Y" of the focus colour's pixels on the screen: the
# current cell, whose background is ForcusColor.
focus_box() {
    import -display "$DISPLAY" -window root "$work/shot.png"
    convert "$work/shot.png" -fill black +opaque 'rgb(17,171,51)' -format '%@\n' info: 2>/dev/null |
        sed -E 's/^([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/'
}
# A new screenshot until the current cell's box is "W H" or "W H X Y";
# status 1 after 10 s, with w, h, x and y as last seen.
focus_box_becomes() { # expected
    local expected=$1
    e2e_until 'read -r w h x y < <(focus_box); [ "$w $h" = "$expected" ] || [ "$w $h $x $y" = "$expected" ]'
}
# The default cell is 42 x 87; the first item is current at the view's origin.
focus_box_becomes "42 87" || fail "first cell box is ${w}x${h}, not 42x87"
x0=$x y0=$y

# Focus and keys in one go, so that no other window takes the focus between.
e2e_keys "$window" key plus Right Right
# A 48-pixel box makes 58 x 103 cells; the third item's cell starts two cells right.
focus_box_becomes "58 103 $((x0 + 116)) $y0" || true
cp "$work/shot.png" "${KORVANE_BUILD}/e2e-screenshot.png"
[ "$w $h" = "58 103" ] || fail "current cell box is ${w}x${h}, not 58x103"
[ "$x" = "$((x0 + 116))" ] && [ "$y" = "$y0" ] || fail "current cell at $x,$y, expected $((x0 + 116)),$y0"

# The toolbar: the larger-icons button shows a light blue square (its own
# bitmap, slot 4), the smaller-icons button a smaller one just right of it.
sky_box() { # x-from: bounding box "W H X Y" of the squares' colour right of x-from
    convert "$work/shot.png" -crop "+$1+0" +repage -fill black +opaque 'rgb(96,160,224)' -format '%@\n' info: \
        2>/dev/null | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/'
}
import -display "$DISPLAY" -window root "$work/shot.png"
read -r _ sh lx ly < <(sky_box 0)
read -r _ _ sx _ < <(sky_box $((lx + 13)))
sx=$((sx + lx + 13))
[ -n "$lx" ] && [ "$sx" -gt "$lx" ] || fail "no toolbar buttons found on the screen"
# The arrow of the larger-icons button lies between its image and the next
# button's: its menu's second entry is 64x64.
xdotool mousemove --sync $(((lx + 14 + sx - 4) / 2)) $((ly + sh / 2)) click 1
[ -n "$(e2e_wait_menu)" ] || fail "the larger-icons button's arrow showed no menu"
e2e_keys "$window" key Down Down Return
focus_box_becomes "74 119" || fail "after the menu's 64x64 the current cell box is ${w}x${h}, not 74x119"
# The button's face: one step larger.
xdotool mousemove --sync $((lx + 5)) $((ly + 5)) click 1
focus_box_becomes "90 135" ||
    fail "after the larger-icons button the current cell box is ${w}x${h}, not 90x135"
# The pointer leaves the toolbar, so that no tooltip shows up in the windows
# of this test or of the next ones on the same display.
xdotool mousemove --sync 1270 1010

# Shift+J, a typed folder and Enter: the title and the grid show it.
mkdir -p "$work/other"
for i in 1 2 3; do head -c 100 /dev/zero > "$work/other/o$i.dat"; done
other=$(e2e_winpath "$work/other")
e2e_keys "$window" key shift+j
[ -n "$(e2e_wait_window '^ディレクトリの指定$')" ] || fail "Shift+J showed no folder dialog"
xdotool type --delay 20 "$other"
xdotool key Return
shown=$(e2e_wait_window '^other$')
[ -n "$shown" ] || fail "no window titled other after typing $other"
focus_box_becomes "90 135 $x0 $y0" || fail "the typed folder's first cell is ${w}x${h} at $x,$y"
folder=$other

e2e_close_korvane

ini=$(tr -d '\r' < "$work/app/Korvane.ini")
grep -qx 'IconSizeX=80' <<<"$ini" || fail "IconSizeX=80 not written"
grep -qxF "Folder=$folder" <<<"$ini" || fail "Folder not written back"
grep -qx 'FolderSpecial=-1' <<<"$ini" || fail "FolderSpecial not written back"
# The [window] keys: those the file had keep their place, the others follow
# in the order they are saved.
order=$(sed -n '/^\[window\]/,/^\[/p' <<<"$ini" | grep -oE '^[A-Za-z]+=' | tr -d '=' | tr '\n' ' ')
expected="FolderSpecial Folder CheckFolder WindowPosX WindowPosY WindowWidth WindowHeight "
expected+="WindowRestore WindowState WindowFlags SaveFolderPos ToolBar "
[ "$order" = "$expected" ] || fail "window keys in the order: $order"
echo "e2e: passed"
