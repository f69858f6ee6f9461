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

# One program per side; each marks its selected and current cells with a
# colour nothing else on the screen has.
e2e_start_side left 0 3386129    # rgb(17,171,51)
e2e_start_side right 540 1157347 # rgb(227,168,17)
left_colour='rgb(17,171,51)'
right_colour='rgb(227,168,17)'

# "W H X Y" of the cells drawn in a colour on a new screenshot.
cell_of() { # colour
    import -display "$DISPLAY" -window root "$work/shot.png"
    convert "$work/shot.png" -fill black +opaque "$1" -format '%@\n' info: 2>/dev/null |
        sed -E 's/^([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/'
}
e2e_until 'read -r w _ lx ly < <(cell_of "$left_colour"); [ "${w:-0}" -gt 0 ]' || fail "left current cell not found"
e2e_until 'read -r w _ rx ry < <(cell_of "$right_colour"); [ "${w:-0}" -gt 0 ]' || fail "right current cell not found"
echo "transfer e2e: current cells at $lx,$ly and $rx,$ry"

cell_width=42

# A drag with a button from the left item at list position index (1-based):
# the button goes down there and the pointer onto the next item, until the
# view marks that one too (it marks the item under a drag, beside the
# current one): the drag is under way. Then onto x, y, where the test (if
# given) must hold before the button comes up: a drop the target never saw
# the button held for is not the user's.
drag() { # button index x y [test]
    local from=$((lx + ($2 - 1) * cell_width + 10))
    xdotool mousemove "$from" $((ly + 10)) mousedown "$1" mousemove $((from + cell_width)) $((ly + 10))
    e2e_until 'read -r w _ _ _ < <(cell_of "$left_colour"); [ "$w" = $((2 * cell_width)) ]' ||
        fail "no drag started from item $2 of the left window"
    xdotool mousemove "$3" "$4"
    [ -z "${5:-}" ] || e2e_until "$5" || fail "the drag did not show over its target"
    xdotool mouseup "$1"
}

# The first item of the left window onto the right window's empty space.
drag 1 1 $((rx + 10)) $((ry + 200))
e2e_wait_for '[ -f "$work/right/a.dat" ]' "a left drag did not copy a.dat"
[ -f "$work/left/a.dat" ] || fail "a left drag moved a.dat"

# The second item with the right button onto the folder item: the menu's
# first entry moves it into the folder. a.dat current on the right, once it
# shows there, so that the folder item is marked only under the drag.
e2e_until 'import -display "$DISPLAY" -window root "$work/shot.png"
           [ "$(convert "$work/shot.png" -crop ${cell_width}x87+$((rx + cell_width))+$ry -format %k info:)" -gt 1 ]' ||
    fail "a.dat did not show in the right window"
e2e_click_into "$right_window" $((rx + cell_width + 10)) $((ry + 10))
e2e_wait_for 'read -r _ _ x _ < <(cell_of "$right_colour"); [ "$x" = $((rx + cell_width)) ]' \
    "a click did not make a.dat current in the right window"
drag 3 2 $((rx + 10)) $((ry + 10)) 'read -r w _ x _ < <(cell_of "$right_colour"); [ "$w $x" = "$((2 * cell_width)) $rx" ]'
menu=$(e2e_wait_menu)
[ -n "$menu" ] || fail "a right drag showed no drop menu"
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove $((X + 20)) $((Y + 8)) click 1
e2e_wait_for '[ -f "$work/right/sub/b.dat" ] && [ ! -f "$work/left/b.dat" ]' "the menu's move did not move b.dat"

# Keys go to the window clicked last, once it has the keyboard.
# Whether the left window's current cell shows at x.
left_current_at() { # x
    local at=$1
    e2e_until 'read -r w _ x _ < <(cell_of "$left_colour"); [ "${w:-0}" -gt 0 ] && [ "$x" = "$at" ]'
}
# Ctrl and a key on the left item at list position index (1-based), then
# Home: once Home has moved the current cell, the keys before it were
# handled and cannot reach the window clicked next.
left_keys() { # index key
    local x=$((lx + ($1 - 1) * cell_width))
    e2e_click_into "$left_window" $((x + 10)) $((ly + 10))
    left_current_at "$x" || fail "a click did not make item $1 of the left window current"
    xdotool keydown ctrl key "$2" keyup ctrl key Home
    left_current_at "$lx" || fail "the left window did not take Ctrl+$2 and Home"
}
right_paste() {
    e2e_click_into "$right_window" $((rx + 10)) $((ry + 200))
    xdotool keydown ctrl key v keyup ctrl
}

# The list on the left is now a, c, x.
left_keys 2 c
right_paste
e2e_wait_for '[ -f "$work/right/c.dat" ]' "Ctrl+C, Ctrl+V did not copy c.dat"
[ -f "$work/left/c.dat" ] || fail "Ctrl+C, Ctrl+V moved c.dat"

left_keys 3 x
right_paste
e2e_wait_for '[ -f "$work/right/x.dat" ] && [ ! -f "$work/left/x.dat" ]' "Ctrl+X, Ctrl+V did not move x.dat"

# Both programs end cleanly and write their settings, the active one first.
pid=$right_pid window=$right_window app=$right_app
e2e_close_korvane
pid=$left_pid window=$left_window app=$left_app
e2e_close_korvane
echo "transfer e2e: passed"
