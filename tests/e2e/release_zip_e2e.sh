#!/usr/bin/env bash
# The zip a user downloads, unpacked alone into an empty folder far from any
# build: it holds the programs, the help page, the read-me and the license
# texts; its programs (the plug-in hosts too) carry the version in its name; every library linked
# into them has its license text in it; and its Korvane.exe starts, shows its
# window, closes and writes Korvane.ini beside itself.
#   release_zip_e2e.sh KORVANE_EXE ZIP LICENSE_TABLE DEPS_PREFIX LINK_MAP... BUILD_ROOT
set -euo pipefail
source "$(dirname "$0")/e2e_common.sh"
zip=$(realpath -m "$2") table=$(realpath -m "$3") deps=$(realpath -m "$4")
maps=("${@:5:$#-5}")
e2e_begin release_zip "$1" "${!#}"

app=$work/Korvane
case $app in "$KORVANE_ROOT"/* | "$KORVANE_BUILD"/*) fail "$app is inside the source or build tree" ;; esac
[ -f "$zip" ] || fail "no zip at $zip"
mkdir -p "$app"
(cd "$app" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"

# Exactly what the read-me lists: the programs, the help page, the read-me
# and every text the license table names.
texts=$(awk '!/^#/ && NF { print "licenses/" $2 }' "$table" | sort -u)
# The 64-bit zip also holds the 32-bit plug-in host.
programs=(Korvane.exe korvane-thumbnail.exe korvane-plugins.exe)
case $zip in *-win64.zip) programs+=(korvane-plugins32.exe) ;; esac
expected=$(printf '%s\n' "${programs[@]}" Korvane.html readme.txt $texts | sort)
found=$(cd "$app" && find . -type f | sed 's|^\./||' | sort)
[ "$found" = "$expected" ] || fail "the zip holds: $(echo $found); expected: $(echo $expected)"
grep -q 'This software is based in part on the work of the Independent JPEG Group\.' "$app/readme.txt" ||
    fail "the read-me lacks the acknowledgment the JPEG library's licence asks for"

# One version: the zip's name is the version resource's of both programs.
version=$(basename "$zip" | sed -E 's/^Korvane-(.+)-win(32|64)\.zip$/\1/')
for program in "${programs[@]}"; do
    # Read whole first: grep -q leaving early would break the pipe of the
    # resources listed after the version (the manifest).
    resources=$(x86_64-w64-mingw32-windres -i "$app/$program" -O rc) || fail "windres cannot read $program"
    grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" ||
        fail "$program does not carry version $version"
done

# Every archive the linker took code from, by its real path: one from the
# libraries' cache, or one the table names, needs its text in the zip as the
# source has it (the zip's texts have a byte-order mark and CRLF). Korvane's
# own libraries are named relative to the build.
linked=$(cat "${maps[@]}" | sed -n 's|^\(/[^ (]*\.a\)(.*|\1|p' | sort -u | xargs realpath -m | sort -u)
grep -q "^$deps/" <<<"$linked" || fail "the link maps name no library of $deps: $(echo $linked)"
while read -r archive; do
    name=$(basename "$archive")
    text=$(awk -v archive="$name" '!/^#/ && $1 == archive { print $2 }' "$table")
    if [ -z "$text" ]; then
        case $archive in "$deps"/*) fail "the programs link $name, which $table gives no license text" ;; esac
        continue
    fi
    [ -f "$app/licenses/$text" ] || fail "$name is linked but licenses/$text is not in the zip"
    sed '1s/^\xef\xbb\xbf//; s/\r$//' "$app/licenses/$text" | cmp -s - "$(dirname "$table")/$text" ||
        fail "licenses/$text in the zip is not its source's text"
done <<<"$linked"

# The plug-in hosts are of the sizes their names say (objdump in English).
machine() { LC_ALL=C x86_64-w64-mingw32-objdump -f "$app/$1" | sed -n 's/^architecture: *\([^,]*\),.*/\1/p'; }
case $zip in
*-win64.zip)
    [ "$(machine korvane-plugins.exe)" = i386:x86-64 ] || fail "korvane-plugins.exe is not a 64-bit program"
    [ "$(machine korvane-plugins32.exe)" = i386 ] || fail "korvane-plugins32.exe is not a 32-bit program"
    ;;
*) [ "$(machine korvane-plugins.exe)" = i386 ] || fail "korvane-plugins.exe is not a 32-bit program" ;;
esac

# No Korvane.ini yet: the first start shows the desktop, and the exit
# writes the settings beside the program.
[ ! -e "$app/Korvane.ini" ] || fail "the zip holds a Korvane.ini"
e2e_start_korvane "$app" "デスクトップ"
e2e_close_korvane
[ -f "$app/Korvane.ini" ] || fail "no Korvane.ini beside the unpacked Korvane.exe"
grep -q '^\[window\]' "$app/Korvane.ini" || fail "Korvane.ini has no [window] section"
echo "release_zip: passed"
