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
head -c 1000 /dev/zero > "$work/pics/a.dat"
head -c 2000 /dev/zero > "$work/pics/$marker"
folder=$(e2e_winpath "$work/pics")
printf '[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=1\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=700\r\nWindowHeight=500\r\n' \
    "$folder" > "$work/app/Korvane.ini"

e2e_start_korvane "$work/app" pics
sleep 1

# The first item, a.dat, is current: F2, replace the name, Enter.
xdotool windowfocus --sync "$window" key F2
sleep 1
xdotool key End shift+Home
xdotool type --delay 50 renamed.dat
xdotool key Return
for _ in $(seq 25); do
    [ -f "$work/pics/renamed.dat" ] && break
    sleep 0.2
done
[ -f "$work/pics/renamed.dat" ] && [ ! -e "$work/pics/a.dat" ] || fail "F2 did not rename a.dat to renamed.dat"
sleep 1.5  # the watcher's pass

# Home makes the first item current (the other file, since the renamed one
# came back at the end); Delete asks, Enter answers OK.
xdotool windowfocus --sync "$window" key Home Delete
sleep 1
xdotool key Return
for _ in $(seq 25); do
    [ -f "$trash/$marker" ] && break
    sleep 0.2
done
[ ! -e "$work/pics/$marker" ] || fail "Delete left $marker in place"
[ -f "$trash/$marker" ] || fail "$marker is not in the recycle bin"
rm -f "$trash/$marker" "${trash%/files}/info/$marker.trashinfo"
[ -f "$work/pics/renamed.dat" ] || fail "Delete took the wrong file"

e2e_close_korvane
echo "file commands e2e: passed"
