#!/usr/bin/env bash
# Two Korvane.exe windows, driven with xdotool: in the left one a click, a
# Ctrl+click and a Ctrl+Shift+click select four of eight files, Delete asks
# once and sends exactly those four to the recycle bin; then a rubber band
# drawn from empty space selects two of the rest, Ctrl+C copies them and
# Ctrl+V in the right window pastes both, and nothing else.
#   selection_e2e.sh KORVANE_EXE BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
e2e_begin "selection e2e" "$1" "$2"
e2e_on_fail() {
    import -display "$DISPLAY" -window root "$KORVANE_BUILD/selection-e2e-failure.png" 2>/dev/null || true
}
# Relies on Wine's recycle bin being the XDG trash (the set-up creates it).
trash=${XDG_DATA_HOME:-$HOME/.local/share}/Trash/files
mkdir -p "$trash"

mkdir -p "$work/left" "$work/right"
tag="korvane-sel-$$"
for i in 0 1 2 3 4 5 6 7; do head -c 1000 /dev/zero > "$work/left/$tag-$i.dat"; done

# One program per side; each marks its selected and current cells with a
# colour nothing else on the screen has.
e2e_start_side left 0 3386129    # rgb(17,171,51)
e2e_start_side right 540 1157347 # rgb(227,168,17)
left_colour='rgb(17,171,51)'

# "W H X Y" of the pixels drawn in a colour on a new screenshot.
box_of() { # colour
    import -display "$DISPLAY" -window root "$work/shot.png"
    convert "$work/shot.png" -fill black +opaque "$1" -format '%@\n' info: 2>/dev/null |
        sed -E 's/^([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/'
}
e2e_until 'read -r w _ lx ly < <(box_of "$left_colour"); [ "${w:-0}" -gt 0 ]' || fail "left current cell not found"
echo "selection e2e: the left grid starts at $lx,$ly"
cell_width=42
# The client point of the left item at list position index (1-based).
left_x() { echo $((lx + ($1 - 1) * cell_width + 10)); }

# Item 1 alone, item 3 added, then the range from 3 to 5 added: 1, 3, 4, 5.
e2e_click_into "$left_window" "$(left_x 1)" $((ly + 10))
xdotool mousemove "$(left_x 3)" $((ly + 10)) keydown ctrl click 1 keyup ctrl
xdotool mousemove "$(left_x 5)" $((ly + 10)) keydown ctrl keydown shift click 1 keyup shift keyup ctrl
# The selected cells span items 1 to 5 (the second is white between them).
e2e_until 'read -r w _ x _ < <(box_of "$left_colour"); [ "$w $x" = "$((5 * cell_width)) $lx" ]' ||
    fail "the clicks did not select items 1 to 5 (box ${w:-0} wide at ${x:-?})"

xdotool key Delete
[ -n "$(e2e_wait_window '^ファイルの削除の確認$')" ] || fail "Delete asked nothing"
xdotool key Return
gone="0 2 3 4"
kept="1 5 6 7"
all_gone() {
    local i
    for i in $gone; do [ ! -e "$work/left/$tag-$i.dat" ] || return 1; done
}
e2e_wait_for all_gone "Delete left a selected file"
for i in $gone; do
    [ -f "$trash/$tag-$i.dat" ] || fail "$tag-$i.dat is not in the recycle bin"
    rm -f "$trash/$tag-$i.dat" "${trash%/files}/info/$tag-$i.dat.trashinfo"
done
for i in $kept; do [ -f "$work/left/$tag-$i.dat" ] || fail "Delete took $tag-$i.dat, which was not selected"; done
[ -z "$(xdotool search --onlyvisible --name '^ファイルの削除の確認$' 2>/dev/null)" ] || fail "Delete asked more than once"
# The watcher's pass takes the deleted items, and the selection with them.
e2e_until 'read -r w _ _ _ < <(box_of "$left_colour"); [ "${w:-0}" = 0 ]' ||
    fail "the deleted items stayed on the left"

# A rubber band from empty space below the items up over the first two.
xdotool mousemove $((lx + 10)) $((ly + 250)) mousedown 1
for y in 200 150 100 50 20; do xdotool mousemove $((lx + cell_width + 10)) $((ly + y)); sleep 0.1; done
xdotool mouseup 1
e2e_until 'read -r w h x y < <(box_of "$left_colour"); [ "$w $x" = "$((2 * cell_width)) $lx" ]' ||
    fail "the band did not select the first two items (box ${w:-0} wide at ${x:-?})"
xdotool keydown ctrl key c keyup ctrl
e2e_click_into "$right_window" 560 250
xdotool keydown ctrl key v keyup ctrl
e2e_wait_for '[ -f "$work/right/$tag-1.dat" ] && [ -f "$work/right/$tag-5.dat" ]' "Ctrl+V did not paste the band's two files"
sleep 1
for i in 6 7; do [ ! -e "$work/right/$tag-$i.dat" ] || fail "Ctrl+V pasted $tag-$i.dat, which was not selected"; done
for i in $kept; do [ -f "$work/left/$tag-$i.dat" ] || fail "the copy moved $tag-$i.dat"; done

pid=$right_pid window=$right_window app=$right_app
e2e_close_korvane
pid=$left_pid window=$left_window app=$left_app
e2e_close_korvane
echo "selection e2e: passed"
