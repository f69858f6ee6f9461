#!/usr/bin/env bash
# Starts Korvane.exe on two 4000 x 3000 photos; Shift+Enter on the first
# shows it whole, fitted: the screen shows exactly what the loader's
# resampler makes of it for that size (korvane-thumbnail's --view picture). Right
# shows the next photo the same way, and Esc returns to the grid with that
# photo current. Then Korvane is started again with the first photo on its
# command line: it shows its folder and the photo in the picture window.
#   picture_window_e2e.sh KORVANE_EXE THUMBNAIL_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "picture window e2e" "$1" "$3"
tool=$2
e2e_on_fail() {
    [ -f "$work/shot.png" ] && cp "$work/shot.png" "$KORVANE_BUILD/e2e-picture-window-failed.png"
}

mkdir -p "$work/pics" "$work/expected"
e2e_install_korvane "$work/app"
# A frame of one colour marks where the photo lies on the screen.
frame='rgb(201,13,77)'
convert -size 3920x2920 gradient:'#20ff40-#2040ff' -bordercolor "$frame" -border 40 -quality 92 "$work/pics/a.jpg"
convert -size 3920x2920 gradient:'#ffe020-#802000' -bordercolor "$frame" -border 40 -quality 92 "$work/pics/b.jpg"
head -c 1000 /dev/zero > "$work/pics/c.dat"
folder=$(e2e_winpath "$work/pics")
printf '[color]\r\nForcusColor=3386129\r\n[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=0\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=700\r\nWindowHeight=500\r\n' \
    "$folder" > "$work/app/Korvane.ini"

shot() { import -display "$DISPLAY" -window root "$work/shot.png"; }
# Bounding box "W H X Y" of one colour's pixels (within fuzz) on the last shot.
box_of() { # colour [fuzz]
    convert "$work/shot.png" -fuzz "${2:-0}%" -fill black +opaque "$1" -format '%@\n' info: 2>/dev/null |
        sed -E 's/^([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/'
}
focus='rgb(17,171,51)'

# The photo framed on the screen is the loader's picture of it fitted to
# that size, pixel for pixel; sets differing.
shows_fitted() { # photo
    local pw ph px py
    read -r pw ph px py < <(box_of "$frame" 6)
    [ -n "${pw:-}" ] && [ "$pw" -gt 100 ] || return 1
    local side=$((pw > ph ? pw : ph))
    rm -f "$work/expected/$1.bmp"
    "$WINELOADER" "$tool" --box "${side}x${side}" --view -o "$(e2e_winpath "$work/expected")" \
        "$(e2e_winpath "$work/pics/$1")" >/dev/null 2>&1 || return 1
    read -r ew eh < <(identify -format '%w %h\n' "$work/expected/$1.bmp")
    [ "$ew $eh" = "$pw $ph" ] || { differing="size ${pw}x${ph}, the loader's ${ew}x${eh}"; return 1; }
    convert "$work/shot.png" -crop "${pw}x${ph}+${px}+${py}" +repage "$work/shown.png"
    differing=$(compare -metric AE "$work/shown.png" "$work/expected/$1.bmp" null: 2>&1 || true)
    [ "$differing" = 0 ]
}

e2e_start_korvane "$work/app" pics
e2e_until 'shot; read -r w h x0 y0 < <(box_of "$focus"); [ "$w $h" = "42 87" ]' ||
    fail "current cell box is ${w}x${h}, not 42x87"
# The photos' sizes come with their thumbnails, before one is shown.
sleep 2

e2e_keys "$window" key shift+Return
picture=$(e2e_wait_window '^a\.jpg  1 / 2  4000 x 3000  [0-9]+%$')
[ -n "$picture" ] || fail "no picture window titled with the name, place, size and zoom"
e2e_wait_active "$picture" || fail "the picture window did not become active"
differing=
e2e_until 'shot; shows_fitted a.jpg' 20 || fail "a.jpg not shown fitted: $differing"
eval "$(xdotool getwindowgeometry --shell "$picture")"
read -r sw sh < <(xdotool getdisplaygeometry)
{ [ "$((X + WIDTH))" -le "$sw" ] && [ "$((Y + HEIGHT))" -le "$sh" ]; } ||
    fail "the picture window (${WIDTH}x${HEIGHT}+${X}+${Y}) leaves the ${sw}x${sh} screen"
cp "$work/shot.png" "$KORVANE_BUILD/e2e-picture-window.png"

# Right: the next photo, fitted in its turn.
e2e_keys "$picture" key Right
e2e_until 'xdotool search --onlyvisible --name "^b\.jpg  2 / 2  " >/dev/null 2>&1' ||
    fail "Right did not show b.jpg"
e2e_until 'shot; shows_fitted b.jpg' 20 || fail "b.jpg not shown fitted: $differing"

# Esc: the grid, with b.jpg the current cell (the second).
e2e_keys "$picture" key Escape
e2e_until '! xdotool search --onlyvisible --name "^b\.jpg  " >/dev/null 2>&1' ||
    fail "Esc did not close the picture window"
e2e_until 'shot; read -r fw fh fx fy < <(box_of "$focus"); [ "$fx $fy" = "$((x0 + 42)) $y0" ]' ||
    fail "current cell at $fx,$fy after Esc, expected $((x0 + 42)),$y0"
e2e_close_korvane

# Opened with Korvane: the photo's folder, the photo current and shown.
"$WINELOADER" "$work/app/Korvane.exe" "$(e2e_winpath "$work/pics/b.jpg")" >/dev/null 2>&1 </dev/null &
pid=$!
e2e_pids+=("$pid")
picture=$(e2e_wait_window '^b\.jpg  2 / 2  4000 x 3000  ')
[ -n "$picture" ] || fail "the command line's photo is not in a picture window"
window=$(e2e_wait_window '^pics$')
[ -n "$window" ] || fail "the command line's photo's folder is not shown"
e2e_until 'shot; shows_fitted b.jpg' 20 || fail "b.jpg from the command line not shown fitted: $differing"
e2e_keys "$picture" key Escape
e2e_until '! xdotool search --onlyvisible --name "^b\.jpg  " >/dev/null 2>&1' ||
    fail "Esc did not close the picture window"
e2e_wait_active "$window" || e2e_click_into "$window" 300 300
e2e_close_korvane
echo "picture window e2e: passed"
