// Host stand-ins for the Win32 calls portable code makes (see win32_api.h).
#include "host/win32_api.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

namespace {

// A global block carries its size in front, so GlobalSize can answer.
struct BlockHeader {
    SIZE_T bytes;
    SIZE_T padding;  // keeps the payload 16-byte aligned
};

BlockHeader* header_of(HGLOBAL block) {
    return static_cast<BlockHeader*>(block) - 1;
}

}  // namespace

struct HostGdiObject {
    DIBSECTION section;
    void* pixels;
};

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    // Windows serves large blocks from fresh zero pages, so a zero-filled
    // block whose pages are never touched costs nothing. glibc raises its
    // mmap threshold after the first large free and then clears recycled
    // memory byte by byte; a fixed threshold keeps the host like Windows.
    static const bool large_blocks_are_fresh_pages = mallopt(M_MMAP_THRESHOLD, 512 * 1024) == 1;
    (void)large_blocks_are_fresh_pages;
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    // A zero-sized request still yields a distinct block, as on Windows.
    SIZE_T total = sizeof(BlockHeader) + (bytes ? bytes : 1);
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, total) : std::malloc(total);
    if (!raw) return nullptr;
    auto* header = static_cast<BlockHeader*>(raw);
    header->bytes = bytes;
    return header + 1;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (block) std::free(header_of(block));
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL block) { return block; }

BOOL GlobalUnlock(HGLOBAL) { return FALSE; }  // fixed blocks are never locked

SIZE_T GlobalSize(HGLOBAL block) { return block ? header_of(block)->bytes : 0; }

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if ((header.biBitCount != 32 && header.biBitCount != 24) || header.biCompression != BI_RGB ||
        header.biPlanes != 1)
        return nullptr;
    if (header.biWidth <= 0 || header.biHeight == 0) return nullptr;
    std::int64_t height = header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight;
    // Rows of whole 4-byte words, as Windows lays them out.
    const std::uint64_t row_bytes = (std::uint64_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    std::uint64_t bytes = row_bytes * std::uint64_t(height);
    if (bytes > 0x7FFFFFFFu) return nullptr;  // Windows refuses sections of 2 GB and more
    void* pixels = std::calloc(1, bytes);
    if (!pixels) return nullptr;
    auto* object = new (std::nothrow) HostGdiObject{};
    if (!object) {
        std::free(pixels);
        return nullptr;
    }
    object->pixels = pixels;
    BITMAP& bm = object->section.dsBm;
    bm.bmWidth = header.biWidth;
    bm.bmHeight = LONG(height);
    bm.bmWidthBytes = LONG(row_bytes);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = header.biBitCount;
    bm.bmBits = pixels;
    object->section.dsBmih = header;
    object->section.dsBmih.biSizeImage = DWORD(bytes);
    if (bits) *bits = pixels;
    return object;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!object) return FALSE;
    std::free(object->pixels);
    delete object;
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, LPVOID out) {
    if (!object) return 0;
    if (!out) return int(sizeof(DIBSECTION));
    if (size >= int(sizeof(DIBSECTION))) {
        std::memcpy(out, &object->section, sizeof(DIBSECTION));
        return int(sizeof(DIBSECTION));
    }
    if (size >= int(sizeof(BITMAP))) {
        std::memcpy(out, &object->section.dsBm, sizeof(BITMAP));
        return int(sizeof(BITMAP));
    }
    return 0;
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int bytes, WCHAR* wide, int units) {
    if (codePage != CP_ACP || !text) return 0;
    // -1: the text and its terminator.
    SIZE_T length = bytes < 0 ? std::strlen(text) + 1 : SIZE_T(bytes);
    for (SIZE_T i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) > 0x7F) return 0;
    if (units == 0) return int(length);
    if (SIZE_T(units) < length) return 0;
    for (SIZE_T i = 0; i < length; ++i) wide[i] = WCHAR(static_cast<unsigned char>(text[i]));
    return int(length);
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* wide, int units, LPSTR text, int bytes,
                        LPCSTR defaultChar, BOOL* usedDefault) {
    if (usedDefault) *usedDefault = FALSE;
    if (codePage != CP_ACP || !wide) return 0;
    SIZE_T length = 0;
    if (units < 0) {
        while (wide[length]) ++length;
        ++length;
    } else {
        length = SIZE_T(units);
    }
    if (bytes != 0 && SIZE_T(bytes) < length) return 0;
    for (SIZE_T i = 0; i < length; ++i) {
        char c = char(wide[i]);
        if (wide[i] > 0x7F) {
            c = defaultChar ? *defaultChar : '?';
            if (usedDefault) *usedDefault = TRUE;
        }
        if (bytes != 0) text[i] = c;
    }
    return int(length);
}
