#!/usr/bin/env bash
# Names code page 932 cannot hold, on Korvane.exe itself: Delete on 한.bmp
# recycles that file alone (its code page form "?.bmp" is a pattern for its
# neighbours), Shift+Delete on ä.bmp destroys it and not a.bmp (its
# best-fit look-alike), a folder named 폴더 opens with Enter under its own
# title and the INI then names its parent; Ctrl+C / Ctrl+X and Ctrl+V
# between two windows carry exactly the current file.
#   exact_names_e2e.sh KORVANE_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "exact names e2e" "$1" "$2"
e2e_on_fail() {
    import -display "$DISPLAY" -window root "$KORVANE_BUILD/exact-names-e2e-failure.png" 2>/dev/null || true
}
# Relies on Wine's recycle bin being the XDG trash (the set-up creates it).
trash=${XDG_DATA_HOME:-$HOME/.local/share}/Trash/files
mkdir -p "$trash"
# Another test's, whose entry would make the bin name ours otherwise.
forget_trashed() { rm -f "$trash/$1" "${trash%/files}/info/$1.trashinfo"; }
forget_trashed 한.bmp
forget_trashed ä.bmp

# A BMP of width x 8 pixels: the widths tell the files apart, and order
# them by size, which the windows sort by (Ctrl+Shift+S) so that no test
# depends on how the system collates these names.
bmp() { # path width
    convert -size "${2}x8" xc:'rgb(200,100,50)' "BMP3:$1"
}
# Answers the deletion question with Enter once it is up.
answer_question() {
    [ -n "$(e2e_wait_window '^ファイルの削除の確認$')" ] || fail "no deletion question"
    xdotool key Return
}
# WindowWidth and WindowHeight are the right and bottom edges.
write_ini() { # app-dir folder x
    printf '[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=1\r\nWindowPosX=%s\r\nWindowPosY=0\r\nWindowWidth=%s\r\nWindowHeight=400\r\n' \
        "$(e2e_winpath "$2")" "$3" $(($3 + 500)) > "$1/Korvane.ini"
}

by_size() { e2e_keys "$window" keydown ctrl keydown shift key s keyup shift keyup ctrl; }

# One window on pics: the folder 폴더 first, then a.bmp, b.bmp, 한.bmp.
mkdir -p "$work/pics/폴더"
bmp "$work/pics/a.bmp" 10
bmp "$work/pics/b.bmp" 20
bmp "$work/pics/한.bmp" 30
bmp "$work/pics/폴더/p.bmp" 40
e2e_install_korvane "$work/app"
write_ini "$work/app" "$work/pics" 0
e2e_start_korvane "$work/app" pics
by_size
e2e_keys "$window" key End Delete
answer_question
e2e_wait_for '[ ! -e "$work/pics/한.bmp" ]' "Delete left 한.bmp in place"
[ -f "$trash/한.bmp" ] || fail "한.bmp is not in the recycle bin"
[ -f "$work/pics/a.bmp" ] && [ -f "$work/pics/b.bmp" ] || fail "Delete on 한.bmp took its neighbours"
forget_trashed 한.bmp

e2e_activate "$window"
e2e_keys "$window" key Home Return
[ -n "$(e2e_wait_window '^폴더$')" ] || fail "Enter on 폴더 did not open it under its own name"
e2e_close_korvane
ini=$(tr -d '\r' < "$work/app/Korvane.ini")
grep -qxF "Folder=$(e2e_winpath "$work/pics")" <<< "$ini" || fail "the INI does not name 폴더's parent: $ini"

# ä.bmp beside a.bmp, which best fit would make of it: Shift+Delete on ä.bmp
# (the last item) destroys it alone.
mkdir -p "$work/umlaut"
bmp "$work/umlaut/a.bmp" 10
bmp "$work/umlaut/ä.bmp" 40
write_ini "$work/app" "$work/umlaut" 0
e2e_start_korvane "$work/app" umlaut
by_size
e2e_keys "$window" key End keydown shift key Delete keyup shift
answer_question
e2e_wait_for '[ ! -e "$work/umlaut/ä.bmp" ]' "Shift+Delete left ä.bmp in place"
[ -f "$work/umlaut/a.bmp" ] || fail "Shift+Delete on ä.bmp deleted a.bmp"
[ ! -e "$trash/ä.bmp" ] || fail "Shift+Delete recycled ä.bmp"
e2e_close_korvane

# Two windows: left on from (a.bmp, b.bmp, 한.bmp, ä.bmp), right on an
# empty folder.
mkdir -p "$work/from" "$work/to"
bmp "$work/from/a.bmp" 10
bmp "$work/from/ä.bmp" 40
bmp "$work/from/b.bmp" 20
bmp "$work/from/한.bmp" 30
for side in from to; do
    e2e_install_korvane "$work/app-$side"
    x=0
    [ $side = to ] && x=540
    write_ini "$work/app-$side" "$work/$side" $x
    e2e_start_korvane "$work/app-$side" $side
    by_size
    eval "${side}_pid=$pid ${side}_window=$window ${side}_app=$app"
done
# Keys to the window clicked last, once it has the keyboard; then Shift+O:
# once its settings sheet shows, every key before was handled (a paste
# included, which the program does before it takes the next key). Esc
# closes the sheet.
keys() { # window x y keys...
    e2e_click_into "$1" "$2" "$3"
    shift 3
    xdotool "$@" key shift+o
    [ -n "$(e2e_wait_window '^環境設定$')" ] || fail "the keys $* were not all handled"
    xdotool key Escape
    e2e_wait_for '! xdotool search --onlyvisible --name "^環境設定$" >/dev/null 2>&1' "Esc left the settings sheet open"
}
keys "$from_window" 250 330 key Home Right Right keydown ctrl key c keyup ctrl
keys "$to_window" 790 330 keydown ctrl key v keyup ctrl
[ "$(ls "$work/to")" = 한.bmp ] || fail "Ctrl+C on 한.bmp pasted $(ls "$work/to" | tr '\n' ' ')"
[ -f "$work/from/한.bmp" ] || fail "Ctrl+C, Ctrl+V moved 한.bmp"

keys "$from_window" 250 330 key End keydown ctrl key x keyup ctrl
keys "$to_window" 790 330 keydown ctrl key v keyup ctrl
[ -f "$work/to/ä.bmp" ] && [ ! -e "$work/from/ä.bmp" ] || fail "Ctrl+X, Ctrl+V did not move ä.bmp"
[ -f "$work/from/a.bmp" ] && [ ! -e "$work/to/a.bmp" ] || fail "Ctrl+X on ä.bmp moved a.bmp"

# Both end cleanly and write their settings, the active one first.
pid=$to_pid window=$to_window app=$to_app
e2e_close_korvane
pid=$from_pid window=$from_window app=$from_app
e2e_close_korvane
echo "exact names e2e: passed"
