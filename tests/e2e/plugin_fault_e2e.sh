#!/usr/bin/env bash
# Starts Korvane.exe with the test plug-in on a folder of its pictures, the
# first of which makes it fault inside GetPicture: Korvane goes on without
# a word (no message box, no crash dialog), the next picture shows exactly
# its thumbnail, and the plug-in's host was started again once (one decoder,
# so one host at a time).   plugin_fault_e2e.sh KORVANE_EXE PLUGIN THUMBNAIL_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "plug-in fault e2e" "$1" "$4"
tool=$3

e2e_install_korvane "$work/app"
mkdir -p "$work/app/plugins" "$work/pics" "$work/expected" "$work/report" "$work/same"
cp "$2" "$work/app/plugins/kvpic.spi"
# The plug-in's format: "KVPIC", a mode, width and height, then the rows top
# row first (blue, green, red), which the plug-in delivers as they are; the
# same pixels as a BMP give korvane-thumbnail's thumbnail of it.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
width, height = 60, 40
rows = [b''.join(bytes(((x * 4) % 256, (y * 6) % 256, ((x + y) * 3) % 256)) for x in range(width)) for y in range(height)]
def kvpic(mode):
    return b'KVPIC' + mode + struct.pack('<HH', width, height) + b''.join(rows)
open(work + '/pics/a.kvp', 'wb').write(kvpic(b'X'))  # faults
open(work + '/pics/b.kvp', 'wb').write(kvpic(b'N'))
stride = (width * 3 + 3) // 4 * 4
pixels = b''.join(row + bytes(stride - width * 3) for row in reversed(rows))
header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(work + '/same/b.kvp', 'wb').write(b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54) + header + pixels)
PY
"$WINELOADER" "$tool" --box 96x96 -o "$(e2e_winpath "$work/expected")" "$(e2e_winpath "$work/same/b.kvp")" \
    >/dev/null 2>&1 || fail "korvane-thumbnail refused the BMP of b.kvp"
printf '%s[susie]\r\nUse=1\r\nDir=plugins\r\n[thumbnail]\r\nThreads=1\r\n[cache]\r\nUse=0\r\n[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=0\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=700\r\nWindowHeight=400\r\n' \
    "$e2e_cells_ini" "$(e2e_winpath "$work/pics")" > "$work/app/Korvane.ini"
# The plug-in, in its host, reports each IsSupported call and each load.
export KVPIC_REPORT
KVPIC_REPORT=$(e2e_winpath "$work/report")

e2e_start_korvane "$work/app" pics
e2e_until 'e2e_shot; e2e_first_cell; [ "$w $h" = "106 151" ]' || fail "first cell box is ${w}x${h}, not 106x151"
e2e_cells_show 2 b.kvp
kill -0 "$pid" 2>/dev/null || fail "Korvane ended"
# The test plug-in's 32-bit build names itself kvpic32.
logged=kvpic
korvane_is_win32_program "$1" && logged=kvpic32
[ "$(tr -d '\r' < "$work/report/log.txt")" = "$logged;$logged;" ] ||
    fail "the plug-in was asked $(cat "$work/report/log.txt"), not once for each file"
[ "$(cat "$work/report/loaded.txt")" = "$logged;$logged;" ] ||
    fail "the plug-in was loaded $(cat "$work/report/loaded.txt"): its host not started again exactly once"
# Nothing modal: Korvane's own window is the only one, and it takes keys.
others=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$window" || true)
for other in $others; do
    name=$(xdotool getwindowname "$other" 2>/dev/null || true)
    case $name in *rror* | *エラー* | *winedbg* | *Wine*) fail "a window \"$name\" came up" ;; esac
done
e2e_close_korvane
echo "plug-in fault e2e: passed"
