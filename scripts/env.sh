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

# The WoW64 Wine that runs the 32-bit build (scripts/setup-wine): Debian's
# source package of the next release, with the data its generators need
# from the same archive, and what is built of it. A change to any of these
# builds a new one beside the old.
KORVANE_WINE_SOURCE="wine=10.0~repack-6"
KORVANE_WINE_ARCHIVE="http://deb.debian.org/debian trixie"
KORVANE_WINE_DATA="unicode-data=15.1.0-1 unicode-idna=16.0.0-1 unicode-cldr-core=46-0.1 libvulkan-dev=1.4.309.0-1"
# The modules Korvane and its tests load, and what Wine itself starts
# (wineboot, services, the desktop, device drivers, what registers the DLLs);
# what they import comes with them.
KORVANE_WINE_MODULES="ntdll kernel32 kernelbase msvcrt ucrtbase user32 gdi32 advapi32 comctl32 comdlg32
    ole32 oleaut32 shell32 shlwapi version windowscodecs uuid win32u wow64 wow64win wow64cpu
    winex11.drv imm32 msctf uxtheme actxprxy stdole2.tlb stdole32.tlb apisetschema
    ntoskrnl.exe mountmgr.sys winedevice services wineboot explorer rpcss plugplay svchost start
    conhost rundll32 regedit reg cmd setupapi atl100 rsaenh winecrt0"
KORVANE_WINE_WITHOUT="--without-alsa --without-capi --without-coreaudio --without-cups --without-dbus
    --without-gphoto --without-gnutls --without-gssapi --without-gstreamer --without-krb5
    --without-netapi --without-opencl --without-opengl --without-osmesa --without-oss --without-pcap
    --without-pcsclite --without-pulse --without-sane --without-sdl --without-udev --without-usb
    --without-v4l2 --without-vulkan --without-wayland --without-ffmpeg --disable-win16"
KORVANE_WINE_CFLAGS="-O2"

# Library targets built by scripts/setup: the Windows triples, the host in a
# plain and an instrumented form (AddressSanitizer and coverage for the
# sanitized, fuzzed host build), and the 32-bit host.
KORVANE_DEPS_TARGETS="$KORVANE_TRIPLES x86_64-linux-gnu x86_64-linux-gnu-instrumented i686-linux-gnu"

# Where scripts/setup-wine installs the WoW64 Wine: its version and a digest
# of what is built of it.
korvane_wine_prefix() {
    local digest
    digest=$(echo "$KORVANE_WINE_DATA $KORVANE_WINE_MODULES $KORVANE_WINE_WITHOUT $KORVANE_WINE_CFLAGS" |
        tr -s ' \n' ' ' | sha256sum | cut -c1-10)
    echo "$KORVANE_CACHE/wine/$(echo "${KORVANE_WINE_SOURCE#*=}" | tr ':~+' '___')-wow64-$digest"
}

# The Wine environment every script and test uses: code page 932, no debug
# chatter, no Mono or Gecko prompts. The 64-bit build runs under Debian's
# wine64; the 32-bit one (KORVANE_WOW64=1) under the WoW64 Wine, whose
# prefixes are its own: a prefix is upgraded by the newer Wine that opens it.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ "${KORVANE_WOW64:-0}" = 1 ]; then
    WINELOADER=$(korvane_wine_prefix)/bin/wine
    WINESERVER=$(korvane_wine_prefix)/bin/wineserver
else
    WINELOADER=/usr/lib/wine/wine64
    WINESERVER=/usr/lib/wine/wineserver
fi
export WINELOADER WINESERVER

# Whether file is a 32-bit Windows program or DLL (the PE header's machine).
korvane_is_win32_program() { # file
    local header machine
    header=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
    [ -n "$header" ] || return 1
    machine=$(od -An -tx2 -j$((header + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
    [ "$machine" = 014c ]
}

# The Wine that runs program: for a 32-bit one, the WoW64 Wine and its
# prefix (the build's wineprefix32 unless already chosen).
korvane_wine_for() { # program
    # KORVANE_WINE=wow64: a 64-bit program that needs both sizes too.
    [ "${KORVANE_WINE:-}" = wow64 ] || korvane_is_win32_program "$1" || return 0
    if [ "${KORVANE_WOW64:-0}" != 1 ]; then
        export KORVANE_WOW64=1 WINEPREFIX=$KORVANE_BUILD/wineprefix32
    fi
    export WINELOADER=$(korvane_wine_prefix)/bin/wine WINESERVER=$(korvane_wine_prefix)/bin/wineserver
}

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

# What every end-to-end test runs in: code page 932, the end-to-end prefix
# beside the build's one (prepared when missing), an X display of its own
# and a warm wineserver. The prefix is not the in-process GUI tests': a
# wineserver keeps one desktop and its active window for all its programs,
# whatever their displays, and these tests click, focus and close windows
# while those run beside them.
korvane_e2e_environment() {
    korvane_japanese_locale
    local shared=${WINEPREFIX:-$KORVANE_BUILD/wineprefix}
    export WINEPREFIX=${shared%-e2e}-e2e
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
