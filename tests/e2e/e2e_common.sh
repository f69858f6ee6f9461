# What every end-to-end script shares; sourced, never run. After e2e_begin a
# script has $work (removed on exit), fail, and the Korvane processes it
# starts are ended on every exit path together with its private X server.

# e2e_begin NAME KORVANE_EXE BUILD_ROOT: NAME prefixes every failure message.
e2e_begin() {
    e2e_name=$1
    e2e_exe=$2
    export KORVANE_BUILD=${KORVANE_BUILD:-$(cd "$3" && pwd)}
    source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
    # The 32-bit Korvane.exe under the WoW64 Wine.
    korvane_wine_for "$e2e_exe"
    korvane_e2e_environment

    work=$(mktemp -d)
    e2e_pids=()
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    local p
    for p in "${e2e_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    if [ -n "${e2e_prefix:-}" ]; then WINEPREFIX=$e2e_prefix "$WINESERVER" -k >/dev/null 2>&1 || true; fi
    [ -n "${KORVANE_PRIVATE_XVFB:-}" ] && kill "$KORVANE_PRIVATE_XVFB" 2>/dev/null || true
    rm -rf "$work"
}

# A script may define e2e_on_fail to keep evidence (a screenshot) first.
fail() {
    echo "$e2e_name: $*" >&2
    if declare -F e2e_on_fail >/dev/null; then e2e_on_fail || true; fi
    exit 1
}

# A copy of the prefix for this script alone, with a wineserver of its own
# (ended on exit): for settings, such as the display's scale, that must not
# reach the other tests.
e2e_private_prefix() {
    e2e_prefix=$work/wineprefix
    cp -a "$WINEPREFIX" "$e2e_prefix"
    export WINEPREFIX=$e2e_prefix
    korvane_warm_wineserver
}

e2e_winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

# The program alone in a folder, so that it reads and writes the Korvane.ini
# the test puts beside it.
e2e_install_korvane() { # app-dir
    mkdir -p "$1"
    cp "$e2e_exe" "$1/Korvane.exe"
    # The plug-in host, built beside Korvane.exe.
    cp "$(dirname "$e2e_exe")/korvane-plugins.exe" "$1/"
}

# Runs command (a string for eval) every 0.2 s until it succeeds; status 1
# when it has not within the seconds given (default 10).
e2e_until() { # command [seconds]
    local e2e_deadline=$((SECONDS + ${2:-10}))
    until eval "$1"; do
        [ "$SECONDS" -lt "$e2e_deadline" ] || return 1
        sleep 0.2
    done
}

# Fails with description unless test (a string for eval) holds within 10 s.
e2e_wait_for() { # test description
    e2e_until "$1" || fail "$2"
}

# Waits up to 10 s until window has the keyboard. Wine gives a window the X
# focus itself once it has made it active; keys sent before go astray.
e2e_wait_active() { # window
    local target=$1
    e2e_until '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$target" ]'
}

# Starts app-dir's Korvane.exe and waits up to 20 s for its visible window
# titled exactly title, and for that window to be active; sets pid, window
# and app (the app-dir).
e2e_start_korvane() { # app-dir title
    "$WINELOADER" "$1/Korvane.exe" >/dev/null 2>&1 </dev/null &
    pid=$!
    app=$1
    e2e_pids+=("$pid")
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || fail "Korvane exited before its window appeared"
        sleep 0.2
    done
    [ -n "$window" ] || fail "no window titled $2"
    e2e_wait_active "$window" || fail "the window titled $2 did not become active"
}

# One of two programs side by side: app-SIDE's Korvane.exe on the folder
# $work/SIDE, at x, beside an INI of its own whose focus colour (a COLORREF)
# marks its cells; sets SIDE_pid, SIDE_window and SIDE_app.
e2e_start_side() { # side x colour
    e2e_install_korvane "$work/app-$1"
    local folder
    folder=$(e2e_winpath "$work/$1")
    printf '[color]\r\nForcusColor=%s\r\n[window]\r\nFolderSpecial=-1\r\nFolder=%s\r\nCheckFolder=1\r\nWindowPosX=%s\r\nWindowPosY=0\r\nWindowWidth=%s\r\nWindowHeight=400\r\n' \
        "$3" "$folder" "$2" $(($2 + 500)) > "$work/app-$1/Korvane.ini"
    local pid window app
    e2e_start_korvane "$work/app-$1" "$1"
    eval "${1}_pid=$pid ${1}_window=$window ${1}_app=$app"
}

# Prints the first visible window whose title matches pattern, waiting up to
# 10 s; prints nothing when none comes.
e2e_wait_window() { # pattern
    local pattern=$1 found=
    e2e_until 'found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1); [ -n "$found" ]' ||
        true
    echo "$found"
}

# Prints the first visible menu of a Korvane program, waiting up to 10 s;
# nothing when none comes. A menu is a window of the program without a
# title; so is a tooltip, so the pointer must not rest on a toolbar button.
e2e_wait_menu() {
    local found=
    e2e_until 'found=$(e2e_untitled_window); [ -n "$found" ]' || true
    echo "$found"
}
e2e_untitled_window() {
    local w
    for w in $(xdotool search --onlyvisible --class '^korvane\.exe$' 2>/dev/null); do
        if [ -z "$(xdotool getwindowname "$w" 2>/dev/null)" ]; then
            echo "$w"
            return
        fi
    done
}

# Clicks the point x, y of window and waits until the window has the
# keyboard: without a window manager, windowfocus does not make a Wine
# window active, a click does. A click that comes while the window is still
# being drawn may be lost on a loaded machine: up to three.
e2e_click_into() { # window x y
    local target=$1 click
    for click in 1 2 3; do
        xdotool mousemove "$2" "$3" click 1
        e2e_until '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$target" ]' 4 && return 0
    done
    fail "a click at $2,$3 did not make window $1 active"
}

# Gives window the X focus, then runs xdotool with the rest (keys to send).
# X refuses the focus to a window that is not viewable at that moment
# (BadMatch), as a Wine window may briefly be around its own dialogs:
# asked again for up to 5 s. 1 when the window is gone.
e2e_keys() { # window xdotool-arguments...
    local target=$1 try
    shift
    for try in $(seq 25); do
        if timeout 5 xdotool windowfocus --sync "$target" 2>/dev/null; then
            xdotool "$@"
            return
        fi
        xdotool getwindowname "$target" >/dev/null 2>&1 || return 1
        # Left unmapped (as if minimised) when the other program's active
        # window closed: mapped again, as a window manager would.
        if xwininfo -id "$target" 2>/dev/null | grep -q IsUnMapped; then
            xdotool windowmap "$target" 2>/dev/null || true
        fi
        sleep 0.2
    done
    fail "window $target never took the focus (for: $*)"
}

# Makes window active again with a click on its status line: without a
# window manager, a window whose own dialog has just closed may be left
# without the keyboard (a test's fact, not Korvane's). A click on the
# caption would start a move of the window and leave the focus nowhere.
e2e_activate() { # window
    local target=$1 try WIDTH HEIGHT X Y SCREEN WINDOW
    for try in 1 2 3; do
        eval "$(xdotool getwindowgeometry --shell "$target" 2>/dev/null)" || break
        # The X focus may have been left on the dialog's window, now gone,
        # where no click moves it: it is given to the window first.
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$target" ] ||
            timeout 5 xdotool windowfocus --sync "$target" 2>/dev/null || true
        xdotool mousemove --window "$target" $((WIDTH / 2)) $((HEIGHT - 6)) click 1
        e2e_until '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$target" ]' 3 && return 0
    done
    fail "window $target did not become active again (the focus is on $(xdotool getwindowfocus 2>/dev/null))"
}

# Alt+F4 to the window of the last start (pid, window, app), then up to 10 s
# for the process to end. It must end with exit code 0 and with the settings
# written: keys the tests' files leave out, saved at every exit. With two
# programs, the active one goes first: the focus alone does not make the
# other active while it is there.
e2e_close_korvane() {
    e2e_keys "$window" key alt+F4
    # With no window manager, a window whose own dialog has just closed may
    # be left without the keyboard (a test's fact, not Korvane's): a click on
    # its caption gives it back, and Alt+F4 goes again.
    if ! e2e_until '! kill -0 "$pid" 2>/dev/null' 3; then
        xdotool mousemove --window "$window" 60 8 click 1 2>/dev/null || true
        e2e_keys "$window" key alt+F4 || true  # it may have closed meanwhile
    fi
    e2e_until '! kill -0 "$pid" 2>/dev/null' || fail "Korvane did not exit after Alt+F4"
    local status=0
    wait "$pid" || status=$?
    # Ended and reaped: its number may be reused, so cleanup must not kill it.
    local p kept=()
    for p in "${e2e_pids[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
    e2e_pids=("${kept[@]}")
    pid=
    [ "$status" = 0 ] || fail "Korvane exited with code $status"
    local ini
    ini=$(tr -d '\r' < "$app/Korvane.ini")
    grep -qx 'ToolBar=[-0-9,]*' <<<"$ini" && grep -q '^TextLogFont=' <<<"$ini" ||
        fail "Korvane did not write its settings to $app/Korvane.ini"
}

# Thumbnails on screen, checked pixel for pixel against korvane-thumbnail's
# at box 96 (made into $work/expected/<picture>.bmp): the INI lines that
# give the view box 96 and mark the first cell with a focus colour nothing
# else on the screen has. Cells are then 106 x 151 (space 10, captions of
# 15), the picture box at (5, 20) in the cell, the first item current at the
# view's origin.
e2e_cells_ini=$'[color]\r\nForcusColor=3386129\r\n[size]\r\nIconSizeX=96\r\nIconSizeY=96\r\n'

e2e_shot() { import -display "$DISPLAY" -window root "$work/shot.png"; }
# Box "W H X Y" of the first cell on the last shot (its focus colour).
e2e_first_cell() {
    read -r w h x0 y0 < <(convert "$work/shot.png" -fill black +opaque 'rgb(17,171,51)' -format '%@\n' info: \
        2>/dev/null | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9-]+)\+([0-9-]+)$/\1 \2 \3 \4/')
}

# Whether the thumbnail of picture at list position index (1-based) on the
# last shot equals the tool's, pixel for pixel; sets differing.
e2e_cell_shows() { # index picture
    local index=$1 expected="$work/expected/$2.bmp"
    local tw th
    read -r tw th < <(identify -format '%w %h\n' "$expected")
    local x=$((x0 + (index - 1) * 106 + 5 + (96 - tw) / 2)) y=$((y0 + 20 + (96 - th) / 2))
    convert "$work/shot.png" -crop "${tw}x${th}+${x}+${y}" +repage "$work/cell.png"
    differing=$(compare -metric AE "$work/cell.png" "$expected" null: 2>&1 || true)
    [ "$differing" = 0 ]
}
# New shots until every cell shows its picture (pairs of index and picture),
# for up to 20 s; then each is checked on the last shot.
e2e_cells_show() { # index picture ...
    local cells=("$@")
    e2e_until 'e2e_shot; e2e_cells_on_shot "${cells[@]}"' 20 || true
    while [ $# -gt 0 ]; do
        if ! e2e_cell_shows "$1" "$2"; then
            cp "$work/shot.png" "$KORVANE_BUILD/${e2e_name// /-}-failed.png"
            fail "cell $1 shows $2 with $differing pixels different"
        fi
        shift 2
    done
}
e2e_cells_on_shot() { # index picture ...
    while [ $# -gt 0 ]; do
        e2e_cell_shows "$1" "$2" || return 1
        shift 2
    done
}
