#!/usr/bin/env bash
# Starts Korvane.exe with a Susie plug-in whose GetPicture never returns on
# a folder of pictures only it reads: while the plug-in hangs, Backspace
# shows the parent folder and Alt+F4 ends the program, each within a
# second, and the INI is written.   plugin_hang_e2e.sh KORVANE_EXE PLUGIN BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "plug-in hang e2e" "$1" "$3"

e2e_install_korvane "$work/app"
mkdir -p "$work/app/plugins" "$work/pics/inner"
cp "$2" "$work/app/plugins/kvhang.spi"
# The plug-in's format: "KVPIC", a mode, width and height, 2 x 2 pixels.
kvpic() { printf 'KVPICN\x02\x00\x02\x00'; head -c 12 /dev/zero; }
kvpic > "$work/pics/inner/a.kvp"
kvpic > "$work/pics/b.kvp"
printf '[susie]\r\nUse=1\r\nDir=plugins\r\n[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=0\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=600\r\nWindowHeight=400\r\n' \
    "$(e2e_winpath "$work/pics/inner")" > "$work/app/Korvane.ini"
# The plug-in creates this file when a call has gone in, never to return.
export KVPIC_HUNG
KVPIC_HUNG=$(e2e_winpath "$work/hung")

now_ms() { echo $(($(date +%s%N) / 1000000)); }
wait_for_hung_call() { # what
    for _ in $(seq 100); do
        [ -e "$work/hung" ] && rm "$work/hung" && return 0
        sleep 0.2
    done
    fail "the plug-in was not called $1"
}

e2e_start_korvane "$work/app" inner
wait_for_hung_call "for the first folder"

e2e_keys "$window" key BackSpace
start=$(now_ms)
parent=
while [ -z "$parent" ] && [ $(($(now_ms) - start)) -lt 10000 ]; do
    parent=$(xdotool search --onlyvisible --name '^pics$' 2>/dev/null | head -n 1 || true)
done
elapsed=$(($(now_ms) - start))
[ -n "$parent" ] || fail "Backspace did not show the parent folder while the plug-in hangs"
[ "$elapsed" -le 1000 ] || fail "Backspace took ${elapsed} ms while the plug-in hangs"
# The parent's run goes into the plug-in too: two calls hang now.
wait_for_hung_call "for the parent folder"

e2e_keys "$window" key alt+F4
start=$(now_ms)
while kill -0 "$pid" 2>/dev/null && [ $(($(now_ms) - start)) -lt 10000 ]; do sleep 0.05; done
elapsed=$(($(now_ms) - start))
kill -0 "$pid" 2>/dev/null && fail "Alt+F4 did not end Korvane while the plug-in hangs"
[ "$elapsed" -le 1000 ] || fail "Alt+F4 took ${elapsed} ms while the plug-in hangs"
status=0
wait "$pid" || status=$?
e2e_pids=()  # ended and reaped: its number may be reused
[ "$status" = 0 ] || fail "exit code $status"

ini=$(tr -d '\r' < "$work/app/Korvane.ini")
grep -qxF "Folder=$(e2e_winpath "$work/pics")" <<<"$ini" || fail "the folder left for was not saved"
grep -qx 'Use=1' <<<"$ini" || fail "the plug-in setting was not saved"
echo "plug-in hang e2e: passed"
