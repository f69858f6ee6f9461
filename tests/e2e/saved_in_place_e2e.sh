#!/usr/bin/env bash
# Korvane.exe with the watcher on, on a.bmp, b.bmp and c.bmp: b.bmp is
# written again at its own size in another colour, then c.bmp at another
# size. Each keeps its cell (the cells' order on screen stays) and shows its
# new picture without F5.   saved_in_place_e2e.sh KORVANE_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "saved in place e2e" "$1" "$2"
e2e_on_fail() {
    import -display "$DISPLAY" -window root "$KORVANE_BUILD/saved-in-place-e2e-failure.png" 2>/dev/null || true
}

bmp() { # path width colour
    convert -size "${2}x20" xc:"$3" "BMP3:$1"
}
mkdir -p "$work/pics"
bmp "$work/pics/a.bmp" 20 'rgb(10,200,10)'
bmp "$work/pics/b.bmp" 20 'rgb(200,10,10)'
bmp "$work/pics/c.bmp" 20 'rgb(10,10,200)'
e2e_install_korvane "$work/app"
printf '[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=1\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=500\r\nWindowHeight=400\r\n' \
    "$(e2e_winpath "$work/pics")" > "$work/app/Korvane.ini"
e2e_start_korvane "$work/app" pics

# The left edge of what shows in a colour on screen, or nothing.
left_of() { # colour
    import -display "$DISPLAY" -window root "$work/shot.png"
    convert "$work/shot.png" -fill black +opaque "$1" -format '%@\n' info: 2>/dev/null |
        sed -nE 's/^[1-9][0-9]*x[0-9]+\+([0-9]+)\+[0-9]+$/\1/p'
}
wait_left_of() { # colour description
    local x=
    for _ in $(seq 50); do
        x=$(left_of "$1")
        [ -n "$x" ] && break
        sleep 0.2
    done
    [ -n "$x" ] || fail "$2"
    echo "$x"
}
b_at=$(wait_left_of 'rgb(200,10,10)' "b.bmp's thumbnail never showed")
c_at=$(wait_left_of 'rgb(10,10,200)' "c.bmp's thumbnail never showed")

# The same size, another colour: only the last write tells.
bmp "$work/pics/b.bmp" 20 'rgb(240,240,10)'
now=$(wait_left_of 'rgb(240,240,10)' "b.bmp saved at its own size kept its old thumbnail")
[ "$now" = "$b_at" ] || fail "b.bmp moved from $b_at to $now"

# Another size: the same cell, its new picture.
bmp "$work/pics/c.bmp" 40 'rgb(10,240,240)'
now=$(wait_left_of 'rgb(10,240,240)' "c.bmp saved at another size kept its old thumbnail")
[ "$now" -le "$c_at" ] && [ "$now" -gt "$b_at" ] || fail "c.bmp left its cell: $c_at before, $now now"

e2e_close_korvane
echo "saved in place e2e: passed"
