/*
 * Clipboard file transfer: writing builds the CF_HDROP block, a Preferred DropEffect DWORD and
 * optionally sets a given Shell IDList Array; reading turns CF_HDROP back into a PathList or reads
 * the effect DWORD. Each call opens and closes the clipboard itself, and on each early failure
 * frees the blocks it was handed or made.
 */
#include "transfer/clipboard.h"

#include "transfer/path_list.h"

namespace {

UINT preferred_effect_format() { return RegisterClipboardFormatA("Preferred DropEffect"); }

}  // namespace

HGLOBAL BuildDropFiles(const WCHAR* paths) {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // A failed GetVersionExA counts as not NT, so the names are not built as UTF-16.
    int wide = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    return BuildDropFilesAs(paths, wide);
}

int ClipboardPutFiles(const WCHAR* paths, DWORD effect, HGLOBAL idlistArray) {
    UINT format = preferred_effect_format();
    HGLOBAL effectBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DWORD));
    if (!format || !effectBlock) {
        if (effectBlock) GlobalFree(effectBlock);
        if (idlistArray) GlobalFree(idlistArray);
        return 0;
    }
    if (void* value = GlobalLock(effectBlock)) {
        CopyMemory(value, &effect, sizeof effect);
        GlobalUnlock(effectBlock);
    }
    if (!OpenClipboard(nullptr)) {
        GlobalFree(effectBlock);
        if (idlistArray) GlobalFree(idlistArray);
        return 0;
    }
    HGLOBAL files = BuildDropFiles(paths);
    if (!files) {
        CloseClipboard();
        GlobalFree(effectBlock);
        if (idlistArray) GlobalFree(idlistArray);
        return 0;
    }
    // Emptying only here, after the drop block exists, keeps the old contents when opening or
    // building fails.
    EmptyClipboard();
    // The clipboard owns what it accepts; what it refuses is still ours.
    int put = 1;
    if (!SetClipboardData(CF_HDROP, files)) {
        GlobalFree(files);
        put = 0;
    }
    if (!SetClipboardData(format, effectBlock)) {
        GlobalFree(effectBlock);
        put = 0;
    }
    // The shell's own form beside the names; the names alone still paste.
    const UINT idlistFormat = RegisterClipboardFormatA("Shell IDList Array");
    // With no block given nothing is set; a refused block is freed here and does not change the
    // result, which rests on the first two formats.
    if (idlistArray && (!idlistFormat || !SetClipboardData(idlistFormat, idlistArray))) GlobalFree(idlistArray);
    CloseClipboard();
    return put;
}

HGLOBAL ClipboardGetFiles() {
    if (!OpenClipboard(nullptr)) return nullptr;
    HGLOBAL paths = nullptr;
    if (HANDLE files = GetClipboardData(CF_HDROP)) paths = ReadDropFiles(files);
    CloseClipboard();
    return paths;
}

DWORD ClipboardPreferredEffect() {
    UINT format = preferred_effect_format();
    if (!format || !OpenClipboard(nullptr)) return 0;
    DWORD effect = 0;
    if (HANDLE data = GetClipboardData(format)) {
        // A block shorter than a DWORD is ignored and leaves the effect 0.
        if (GlobalSize(data) >= sizeof(DWORD)) {
            if (const void* value = GlobalLock(data)) {
                CopyMemory(&effect, value, sizeof effect);
                GlobalUnlock(data);
            }
        }
    }
    CloseClipboard();
    return effect;
}

int ClipboardEmpty() {
    if (!OpenClipboard(nullptr)) return 0;
    EmptyClipboard();
    CloseClipboard();
    return 1;
}
