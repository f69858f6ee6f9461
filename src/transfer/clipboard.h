// The system clipboard in the shell's own formats for files.
#pragma once

#include <windows.h>

// The DWORD of the clipboard's "Preferred DropEffect" (DROPEFFECT_COPY 1,
// DROPEFFECT_MOVE 2), or 0 when there is none or the clipboard is busy.
DWORD ClipboardPreferredEffect();
