# Shared settings of the scripts; sourced, never run.
# KORVANE_ROOT  the checkout
# KORVANE_CACHE built dependencies, kept outside the checkout
# KORVANE_BUILD where the builds go (build/ in the checkout unless set)

KORVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KORVANE_CACHE=${KORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane}
KORVANE_BUILD=${KORVANE_BUILD:-$KORVANE_ROOT/build}
export KORVANE_ROOT KORVANE_CACHE KORVANE_BUILD

# The two Windows targets; the host builds are named host and host32.
KORVANE_TRIPLES="x86_64-w64-mingw32 i686-w64-mingw32"

# The one source of each library for every build: Debian's source
# packages at these versions (apt-get source). Pinned, so that every target
# and every machine builds the same code; a new revision is a change here.
KORVANE_JPEG_SOURCE="libjpeg-turbo=1:2.1.5-2"
KORVANE_PNG_SOURCE="libpng1.6=1.6.39-2+deb12u5"
KORVANE_GIF_SOURCE="giflib=5.2.1-2.5+deb12u1"
KORVANE_WEBP_SOURCE="libwebp=1.2.4-0.2+deb12u1"
# The thumbnail cache's database engine, built from the same kind of source.
KORVANE_SQLITE_SOURCE="sqlite3=3.40.1-2+deb12u2"

# Library targets built by scripts/setup: the Windows triples, the host in a
# plain and an instrumented form (AddressSanitizer and coverage for the
# sanitized, fuzzed host build), and the 32-bit host.
KORVANE_DEPS_TARGETS="$KORVANE_TRIPLES x86_64-linux-gnu x86_64-linux-gnu-instrumented i686-linux-gnu"

# The Wine environment every script and test uses: code page 932, no debug
# chatter, no Mono or Gecko prompts.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver

# Code page 932 for Wine comes from the Unix locale; scripts/setup makes it.
korvane_japanese_locale() {
    export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
}

# The source versions key the cache, so a build never picks up libraries of
# another revision.
korvane_deps_key() {
    echo "jpeg-${KORVANE_JPEG_SOURCE#*=}_png-${KORVANE_PNG_SOURCE#*=}_gif-${KORVANE_GIF_SOURCE#*=}_webp-${KORVANE_WEBP_SOURCE#*=}_sqlite-${KORVANE_SQLITE_SOURCE#*=}" |
        tr ':~+' '___'
}

korvane_deps_prefix() { # target
    echo "$KORVANE_CACHE/deps/$1/$(korvane_deps_key)"
}

# Starts Xvfb when no display is set; exports DISPLAY.
korvane_ensure_display() {
    if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
        return 0
    fi
    local n
    for n in $(seq 90 120); do
        if [ ! -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
            export DISPLAY=":$n"
            local i
            for i in $(seq 50); do
                [ -e "/tmp/.X11-unix/X$n" ] && return 0
                sleep 0.1
            done
        elif [ -e "/tmp/.X11-unix/X$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
            export DISPLAY=":$n"
            return 0
        fi
    done
    echo "korvane: no X display could be started" >&2
    return 1
}

# Starts an X server of the caller's own on a free display and exports
# DISPLAY; it ends with the caller (end-to-end tests: keys, focus and
# screenshots must not meet another program's windows). The server picks
# the number itself: two scripts choosing at once would share one display.
korvane_private_display() {
    local chosen
    chosen=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$chosen" >/dev/null 2>&1 </dev/null &
    local server=$! n= i
    # The number comes once the server accepts connections.
    for i in $(seq 100); do
        read -r n < "$chosen" && break
        n=
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$chosen"
    if [ -z "$n" ]; then
        kill "$server" 2>/dev/null || true
        echo "korvane: no private X display could be started" >&2
        return 1
    fi
    export DISPLAY=":$n" KORVANE_PRIVATE_XVFB=$server
}

# What every end-to-end test runs in: code page 932, the build's Wine
# prefix (prepared when missing), an X display of its own and a warm
# wineserver.
korvane_e2e_environment() {
    korvane_japanese_locale
    export WINEPREFIX=${WINEPREFIX:-$KORVANE_BUILD/wineprefix}
    if [ ! -f "$WINEPREFIX/.korvane-ready" ]; then
        "$KORVANE_ROOT/scripts/setup" "$WINEPREFIX" >&2
    fi
    korvane_private_display
    korvane_warm_wineserver
}

# Starts the prefix's wineserver daemonised with its output redirected;
# a warm server makes each Wine program start in a fraction of a second.
# Its services are started here too, with their output redirected: started by
# a test they would inherit the test's pipes and hold them open.
korvane_warm_wineserver() {
    "$WINESERVER" -p30 >/dev/null 2>&1 </dev/null || true  # fails when one already runs
    "$WINELOADER" wineboot >/dev/null 2>&1 </dev/null || true
}
