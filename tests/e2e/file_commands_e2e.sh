#!/usr/bin/env bash
# Starts Korvane.exe on a folder of two files: F2, a new name and Enter
# rename the current file on disk and the watcher brings the new name into
# the listing; Delete and Enter send the current file to the recycle bin.
#   file_commands_e2e.sh KORVANE_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "file commands e2e" "$1" "$2"
# Relies on Wine's recycle bin being the XDG trash (the set-up creates it).
trash=${XDG_DATA_HOME:-$HOME/.local/share}/Trash/files
mkdir -p "$trash"
marker="korvane-e2e-$$-b.dat"

mkdir -p "$work/pics"
e2e_install_korvane "$work/app"
# a.dat holds a picture (read by its content), so where it stands in the
# grid shows on the screen; its colour is no other's.
convert -size 20x20 xc:'rgb(201,13,77)' -type TrueColor "BMP3:$work/pics/a.dat"
head -c 2000 /dev/zero > "$work/pics/$marker"
folder=$(e2e_winpath "$work/pics")
printf '[color]\r\nForcusColor=3386129\r\n[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=1\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=700\r\nWindowHeight=500\r\n' \
    "$folder" > "$work/app/Korvane.ini"

e2e_start_korvane "$work/app" pics

# Box "W H X Y" of one colour's pixels on a new screenshot.
box_of() { # colour
    import -display "$DISPLAY" -window root "$work/shot.png"
    convert "$work/shot.png" -fill black +opaque "$1" -format '%@\n' info: 2>/dev/null |
        sed -E 's/^([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/'
}
# The first cell, current, at the view's origin; the picture's thumbnail in it.
e2e_until 'read -r w h x0 _ < <(box_of "rgb(17,171,51)"); [ "$w $h" = "42 87" ]' ||
    fail "current cell box is ${w}x${h}, not 42x87"
e2e_until 'read -r pw _ px _ < <(box_of "rgb(201,13,77)"); [ "${pw:-0}" -gt 0 ] && [ "$px" -lt "$((x0 + 42))" ]' ||
    fail "a.dat's thumbnail is not in the first cell"

# The first item, a.dat, is current: F2, replace the name, Enter.
e2e_keys "$window" key F2
[ -n "$(e2e_wait_window '^ファイル名の変更$')" ] || fail "F2 showed no rename dialog"
xdotool key End shift+Home
xdotool type --delay 50 renamed.dat
xdotool key Return
e2e_until '[ -f "$work/pics/renamed.dat" ]' 5 || true
[ -f "$work/pics/renamed.dat" ] && [ ! -e "$work/pics/a.dat" ] || fail "F2 did not rename a.dat to renamed.dat"
# The watcher's pass: the renamed file leaves the first cell and comes back
# at the end, in the second.
e2e_until 'read -r pw _ px _ < <(box_of "rgb(201,13,77)"); [ "${pw:-0}" -gt 0 ] && [ "$px" -ge "$((x0 + 42))" ]' ||
    fail "the watcher did not bring renamed.dat to the end of the grid"

# Home makes the first item current (the other file, since the renamed one
# came back at the end); Delete asks, Enter answers OK.
e2e_keys "$window" key Home Delete
[ -n "$(e2e_wait_window '^ファイルの削除の確認$')" ] || fail "Delete asked nothing"
xdotool key Return
e2e_until '[ -f "$trash/$marker" ]' 5 || true
[ ! -e "$work/pics/$marker" ] || fail "Delete left $marker in place"
[ -f "$trash/$marker" ] || fail "$marker is not in the recycle bin"
rm -f "$trash/$marker" "${trash%/files}/info/$marker.trashinfo"
[ -f "$work/pics/renamed.dat" ] || fail "Delete took the wrong file"

e2e_close_korvane
echo "file commands e2e: passed"
