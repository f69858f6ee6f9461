#!/usr/bin/env bash
# Korvane.exe where the shell alone would surprise: Delete on a file whose
# path passes MAX_PATH (the shell gives it back cut to its shorter
# neighbour's) says why it cannot and touches neither file; F2 with a typed
# ..\ name says why and moves nothing; the shown folder renamed from outside
# gives way to its parent, which is what the INI keeps.
#   file_safety_e2e.sh KORVANE_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "file safety e2e" "$1" "$2"
e2e_on_fail() {
    import -display "$DISPLAY" -window root "$KORVANE_BUILD/file-safety-e2e-failure.png" 2>/dev/null || true
}
# Where a wrongly deleted file would go.
mkdir -p "${XDG_DATA_HOME:-$HOME/.local/share}/Trash/files"
e2e_install_korvane "$work/app"

# start FOLDER CHECKFOLDER TITLE: Korvane on FOLDER, its window titled TITLE.
start() {
    printf '[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=%s\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=700\r\nWindowHeight=500\r\n' \
        "$(e2e_winpath "$1")" "$2" > "$work/app/Korvane.ini"
    e2e_start_korvane "$work/app" "$3"
}
# Waits for Korvane's error message (caption エラー) and closes it with Enter.
expect_error_message() { # what-for
    local box
    box=$(e2e_wait_window '^エラー$')
    [ -n "$box" ] || fail "no message said why $1"
    e2e_keys "$box" key Return
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^エラー$' >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    fail "the message about $1 did not close"
}

# 1. A folder of 246 units (as Korvane sees it: Z:\...) with IMG_1234.jpg
# (259 units) and IMG_1234.jpg.xmp (263).
long=$work/long
units=$(printf '%s' "$(e2e_winpath "$long")" | wc -c)
while [ $((246 - units - 1)) -gt 40 ]; do
    long=$long/$(printf 'd%.0s' $(seq 40))
    units=$((units + 41))
done
long=$long/$(printf 'e%.0s' $(seq $((246 - units - 1))))
[ "$(printf '%s' "$(e2e_winpath "$long")" | wc -c)" = 246 ] || fail "the long folder is not 246 units"
mkdir -p "$long"
head -c 1000 /dev/zero > "$long/IMG_1234.jpg"
head -c 100 /dev/zero > "$long/IMG_1234.jpg.xmp"
start "$long" 0 "$(basename "$long")"
# End makes the last item, the .xmp, current; Delete.
e2e_keys "$window" key End Delete
expect_error_message "the long path cannot be deleted"
[ -f "$long/IMG_1234.jpg" ] || fail "Delete on IMG_1234.jpg.xmp took IMG_1234.jpg"
[ -f "$long/IMG_1234.jpg.xmp" ] || fail "Delete took IMG_1234.jpg.xmp without a question"
e2e_close_korvane

# 2. F2 on c.bmp, typed ..\c.bmp and Enter.
mkdir -p "$work/names/pics"
head -c 1000 /dev/zero > "$work/names/pics/c.bmp"
start "$work/names/pics" 0 pics
e2e_keys "$window" key F2
dialog=$(e2e_wait_window '^ファイル名の変更$')
[ -n "$dialog" ] || fail "F2 brought no rename dialog"
e2e_keys "$dialog" key End shift+Home
xdotool type --delay 50 '..\c.bmp'
xdotool key Return
expect_error_message "..\\c.bmp is no name"
xdotool search --onlyvisible --name '^ファイル名の変更$' >/dev/null 2>&1 || fail "the rename dialog did not stay"
e2e_keys "$dialog" key Escape
[ -f "$work/names/pics/c.bmp" ] || fail "c.bmp left its folder"
[ ! -e "$work/names/c.bmp" ] || fail "c.bmp moved up a folder"
e2e_close_korvane

# 3. The shown folder renamed from outside, with the watcher on.
mkdir -p "$work/outer/inner"
head -c 1000 /dev/zero > "$work/outer/inner/a.dat"
start "$work/outer/inner" 1 inner
mv "$work/outer/inner" "$work/outer/moved"
shown=
for _ in $(seq 50); do
    shown=$(xdotool getwindowname "$window" 2>/dev/null || true)
    [ "$shown" = outer ] && break
    sleep 0.2
done
[ "$shown" = outer ] || fail "the renamed folder is still shown (title '$shown'), not its parent"
e2e_close_korvane
tr -d '\r' < "$work/app/Korvane.ini" | grep -qxF "Folder=$(e2e_winpath "$work/outer")" ||
    fail "the INI does not keep the parent: $(grep '^Folder=' "$work/app/Korvane.ini")"
echo "file safety e2e: passed"
