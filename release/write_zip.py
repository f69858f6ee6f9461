#!/usr/bin/env python3
"""Writes a zip whose bytes depend only on what goes into it: entries sorted
by name, each folder an entry of its own, one time stamp for all, fixed
permissions, no extra fields.

    write_zip.py ZIP EPOCH NAME=FILE...

NAME is the entry's path in the zip, "/" between folders ("NAME?=FILE": left
out, with a warning, while FILE does not exist); EPOCH the time
stamp in seconds since 1970 (UTC). A NAME ending in ".txt" is a text for
Windows' Notepad, old ones included: its UTF-8 FILE goes in with a byte-order
mark and CRLF line ends."""
import os
import sys
import time
import zipfile

EARLIEST = (1980, 1, 1, 0, 0, 0)  # a zip holds no earlier time
FILE_MODE = 0o100644
PROGRAM_MODE = 0o100755
FOLDER_MODE = 0o040755
MSDOS_FOLDER = 0x10


def for_notepad(data, source):
    try:
        text = data.decode("utf-8-sig")
    except UnicodeDecodeError:
        sys.exit(f"write_zip: {source} is not UTF-8")
    return ("\ufeff" + text.replace("\r\n", "\n").replace("\n", "\r\n")).encode("utf-8")


def entry(name, stamp, mode):
    info = zipfile.ZipInfo(name, stamp)
    info.create_system = 3  # Unix, so that the modes below count
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= MSDOS_FOLDER
    return info


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    zip_path, epoch = argv[1], int(argv[2])
    stamp = max(EARLIEST, tuple(time.gmtime(epoch)[:6]))
    files = {}
    for argument in argv[3:]:
        name, separator, source = argument.partition("=")
        optional = name.endswith("?")
        name = name.rstrip("?")
        if not separator or not name or name.startswith("/") or name in files:
            sys.exit(f"write_zip: bad or repeated entry {argument}")
        if optional and not os.path.exists(source):
            print(f"write_zip: {source} not built, {name} left out of {zip_path}", file=sys.stderr)
            continue
        files[name] = source
    folders = {name[: i + 1] for name in files for i, c in enumerate(name) if c == "/"}

    # Written beside the zip and renamed, so that a failure leaves no half zip.
    partial = zip_path + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in sorted(folders | set(files)):
            if name in folders:
                archive.writestr(entry(name, stamp, FOLDER_MODE), b"")
                continue
            with open(files[name], "rb") as source:
                data = source.read()
            if name.endswith(".txt"):
                data = for_notepad(data, files[name])
            mode = PROGRAM_MODE if name.endswith(".exe") else FILE_MODE
            archive.writestr(entry(name, stamp, mode), data, zipfile.ZIP_DEFLATED, 9)
    os.replace(partial, zip_path)


if __name__ == "__main__":
    main(sys.argv)
