#!/usr/bin/env bash
# Two Korvane.exe windows side by side, each on its own folder, driven with
# xdotool: a left-button drag of the current item onto the other's empty
# space copies it; a right-button drag onto a folder item brings the drop
# menu, whose first entry moves it there; Ctrl+C / Ctrl+V copies and
# Ctrl+X / Ctrl+V moves.   transfer_e2e.sh KORVANE_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "transfer e2e" "$1" "$2"
e2e_on_fail() {
    import -display "$DISPLAY" -window root "$KORVANE_BUILD/transfer-e2e-failure.png" 2>/dev/null || true
}

mkdir -p "$work/left" "$work/right/sub"
for name in a b c x; do head -c 1000 /dev/zero > "$work/left/$name.dat"; done

# One program per side, beside its own INI; each marks its current cell
# with a colour nothing else on the screen has.
start() { # side x colour
    e2e_install_korvane "$work/app-$1"
    local folder
    folder=$(e2e_winpath "$work/$1")
    printf '[color]\r\nForcusColor=%s\r\n[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=1\r\nWindowPosX=%s\r\nWindowPosY=0\r\nWindowWidth=500\r\nWindowHeight=400\r\n' \
        "$3" "$folder" "$2" > "$work/app-$1/Korvane.ini"
    local pid window
    e2e_start_korvane "$work/app-$1" "$1"
    eval "${1}_window=$window"
}
start left 0 3386129    # rgb(17,171,51)
start right 540 1157347 # rgb(227,168,17)
sleep 2

# "X Y" of the top-left corner of the cell drawn in a colour.
cell_of() {
    import -display "$DISPLAY" -window root "$work/shot.png"
    convert "$work/shot.png" -fill black +opaque "$1" -format '%@\n' info: 2>/dev/null |
        sed -E 's/^[0-9]+x[0-9]+\+([0-9-]+)\+([0-9-]+)$/\1 \2/'
}
read -r lx ly < <(cell_of 'rgb(17,171,51)')
read -r rx ry < <(cell_of 'rgb(227,168,17)')
[ -n "$lx" ] && [ -n "$rx" ] || fail "current cells not found"
echo "transfer e2e: current cells at $lx,$ly and $rx,$ry"

# Presses a button on one point, moves there in small steps and releases.
drag() { # button x0 y0 x1 y1
    xdotool mousemove "$2" "$3" mousedown "$1"
    local i
    for i in $(seq 1 20); do
        xdotool mousemove $(($2 + ($4 - $2) * i / 20)) $(($3 + ($5 - $3) * i / 20))
        sleep 0.05
    done
    sleep 0.3
    xdotool mouseup "$1"
    sleep 1
}
wait_for() { # test description
    for _ in $(seq 50); do
        eval "$1" && return 0
        sleep 0.2
    done
    fail "$2"
}
cell_width=42

# The first item of the left window onto the right window's empty space.
drag 1 $((lx + 10)) $((ly + 10)) $((rx + 10)) $((ry + 200))
wait_for '[ -f "$work/right/a.dat" ]' "a left drag did not copy a.dat"
[ -f "$work/left/a.dat" ] || fail "a left drag moved a.dat"

# The second item with the right button onto the folder item: the menu's
# first entry moves it into the folder.
drag 3 $((lx + cell_width + 10)) $((ly + 10)) $((rx + 10)) $((ry + 10))
read -r mx my < <(xdotool getmouselocation | sed -E 's/x:([0-9]+) y:([0-9]+).*/\1 \2/')
xdotool mousemove $((mx + 20)) $((my + 8)) click 1
wait_for '[ -f "$work/right/sub/b.dat" ] && [ ! -f "$work/left/b.dat" ]' "the menu's move did not move b.dat"

# The list on the left is now a, c, x. Keys go to the window clicked last
# (without a window manager, windowfocus does not make a Wine window active).
keys() { # x y key
    xdotool mousemove "$1" "$2" click 1
    sleep 0.5
    xdotool keydown ctrl key "$3" keyup ctrl
    sleep 0.5
}
keys $((lx + cell_width + 10)) $((ly + 10)) c
keys $((rx + 10)) $((ry + 200)) v
wait_for '[ -f "$work/right/c.dat" ]' "Ctrl+C, Ctrl+V did not copy c.dat"
[ -f "$work/left/c.dat" ] || fail "Ctrl+C, Ctrl+V moved c.dat"

keys $((lx + 2 * cell_width + 10)) $((ly + 10)) x
keys $((rx + 10)) $((ry + 200)) v
wait_for '[ -f "$work/right/x.dat" ] && [ ! -f "$work/left/x.dat" ]' "Ctrl+X, Ctrl+V did not move x.dat"
echo "transfer e2e: passed"
