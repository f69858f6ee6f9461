#!/usr/bin/env bash
# Starts Korvane.exe, shows a picture with Shift+Enter and checks on a
# screenshot that the picture window shows it at its natural size; Down
# pressed there moves the view's current cell, Esc closes the window.
#   picture_window_e2e.sh KORVANE_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "picture window e2e" "$1" "$2"
e2e_on_fail() {
    [ -f "$work/shot.png" ] && cp "$work/shot.png" "$KORVANE_BUILD/e2e-picture-window-failed.png"
}

# Seven files, the picture eighth, then enough files for a second row: the
# picture's cell lies right of where the picture window opens.
mkdir -p "$work/pics"
e2e_install_korvane "$work/app"
for i in $(seq 10 16); do head -c 1000 /dev/zero > "$work/pics/p$i.dat"; done
for i in $(seq 10 40); do head -c 1000 /dev/zero > "$work/pics/r$i.dat"; done
convert -size 200x100 xc:'rgb(201,13,77)' -type TrueColor "BMP3:$work/pics/q.bmp"
folder=$(e2e_winpath "$work/pics")
printf '[color]\r\nForcusColor=3386129\r\n[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=0\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=700\r\nWindowHeight=500\r\n' \
    "$folder" > "$work/app/Korvane.ini"

e2e_start_korvane "$work/app" pics

shot() { import -display "$DISPLAY" -window root "$work/shot.png"; }
# Bounding box "W H X Y" of one colour's pixels in a part of the last shot.
box_of() { # colour [crop]
    convert "$work/shot.png" ${2:+-crop "$2" +repage} -fill black +opaque "$1" -format '%@\n' info: 2>/dev/null |
        sed -E 's/^([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/'
}
focus='rgb(17,171,51)'
colour='rgb(201,13,77)'
# A new shot; sets w h fx fy to the current cell's box and pw ph to the
# part of the picture inside the picture window.
look() {
    shot
    read -r w h fx fy < <(box_of "$focus")
    read -r pw ph _ _ < <(box_of "$colour" "$inside")
}

# The first item current on the screen: the listing is there to search.
e2e_until 'shot; read -r w h _ _ < <(box_of "$focus"); [ "$w $h" = "42 87" ]' ||
    fail "current cell box is ${w}x${h}, not 42x87"

# Type-to-find makes the picture current; Shift+Enter shows it.
xdotool windowfocus --sync "$window" key q shift+Return
picture=$(e2e_wait_window 'q\.bmp$')
[ -n "$picture" ] || fail "no picture window titled with the path"
e2e_wait_active "$picture" || fail "the picture window did not become active"
# The window sizes itself to the picture: its place is read on each look.
e2e_until 'eval "$(xdotool getwindowgeometry --shell "$picture")"; inside="${WIDTH}x${HEIGHT}+${X}+${Y}"; look
           [ "$pw $ph" = "200 100" ]' || true
[ "$pw $ph" = "200 100" ] || fail "the picture window shows ${pw}x${ph} of the picture, not 200x100"
[ "$w $h" = "42 87" ] || fail "current cell box is ${w}x${h}, not 42x87"
x0=$fx y0=$fy

# Down in the picture window is the view's key: the current cell goes one
# row down and the picture stays as it was.
xdotool windowfocus --sync "$picture" key Down
e2e_until 'look; [ "$fx $fy" = "$x0 $((y0 + 87))" ]' ||
    fail "current cell at $fx,$fy after Down, expected $x0,$((y0 + 87))"
[ "$pw $ph" = "200 100" ] || fail "after Down the picture window shows ${pw}x${ph} of the picture"

xdotool windowfocus --sync "$picture" key Escape
e2e_until '! xdotool search --onlyvisible --name "q\.bmp$" >/dev/null 2>&1' ||
    fail "Esc did not close the picture window"

e2e_close_korvane
cp "$work/shot.png" "$KORVANE_BUILD/e2e-picture-window.png"
echo "picture window e2e: passed"
