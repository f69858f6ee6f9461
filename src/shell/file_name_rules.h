// What a typed name (a rename, a new folder) must be to name an entry of the
// folder it is typed in, and nothing else: a name, not a path, and one the
// file system keeps as typed. Portable: only units.
#pragma once

#include "host/win32_api.h"

enum NameFault {
    NAME_OK = 0,
    NAME_EMPTY,
    // \ / : * ? " < > | or a control character: a path, a stream, a
    // wildcard, or nothing the file system takes.
    NAME_BAD_CHARACTER,
    // CON, PRN, AUX, NUL, COM0-9, LPT0-9 (also with ¹ ² ³), alone or before
    // an extension: the system opens the device instead.
    NAME_RESERVED,
    // A trailing dot or space, which the system drops: the entry would get
    // another name than the one typed (and "." and ".." are no names).
    NAME_TRAILING_DOT_OR_SPACE,
};

NameFault name_fault_of(const WCHAR* name);
