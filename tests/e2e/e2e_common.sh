# What every end-to-end script shares; sourced, never run. After e2e_begin a
# script has $work (removed on exit), fail, and the Korvane processes it
# starts are ended on every exit path together with its private X server.

# e2e_begin NAME KORVANE_EXE BUILD_ROOT: NAME prefixes every failure message.
e2e_begin() {
    e2e_name=$1
    e2e_exe=$2
    export KORVANE_BUILD=${KORVANE_BUILD:-$(cd "$3" && pwd)}
    source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
    korvane_e2e_environment

    work=$(mktemp -d)
    e2e_pids=()
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    local p
    for p in "${e2e_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "${KORVANE_PRIVATE_XVFB:-}" ] && kill "$KORVANE_PRIVATE_XVFB" 2>/dev/null || true
    rm -rf "$work"
}

# A script may define e2e_on_fail to keep evidence (a screenshot) first.
fail() {
    echo "$e2e_name: $*" >&2
    if declare -F e2e_on_fail >/dev/null; then e2e_on_fail || true; fi
    exit 1
}

e2e_winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

# The program alone in a folder, so that it reads and writes the Korvane.ini
# the test puts beside it.
e2e_install_korvane() { # app-dir
    mkdir -p "$1"
    cp "$e2e_exe" "$1/Korvane.exe"
}

# Starts app-dir's Korvane.exe and waits up to 20 s for its visible window
# titled exactly title; sets pid and window.
e2e_start_korvane() { # app-dir title
    "$WINELOADER" "$1/Korvane.exe" >/dev/null 2>&1 </dev/null &
    pid=$!
    e2e_pids+=("$pid")
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || fail "Korvane exited before its window appeared"
        sleep 0.2
    done
    [ -n "$window" ] || fail "no window titled $2"
}

# Prints the first visible window whose title matches pattern, waiting up to
# 10 s; prints nothing when none comes.
e2e_wait_window() { # pattern
    local found=
    for _ in $(seq 50); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$found" ] && break
        sleep 0.2
    done
    echo "$found"
}

# Alt+F4 to the window of the last start, then up to 10 s for the process to
# end; sets e2e_status to its exit code.
e2e_close_korvane() {
    xdotool windowfocus --sync "$window" key alt+F4
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$pid" 2>/dev/null && fail "Korvane did not exit after Alt+F4"
    e2e_status=0
    wait "$pid" || e2e_status=$?
    # Ended and reaped: its number may be reused, so cleanup must not kill it.
    local p kept=()
    for p in "${e2e_pids[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
    e2e_pids=("${kept[@]}")
    pid=
}
