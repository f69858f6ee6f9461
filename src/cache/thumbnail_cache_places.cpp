/*
 * Lists where the cache file may live, in order: beside the running executable, then in a Korvane
 * folder under the user's local application data. A place whose path cannot be had is left out, so
 * the list may be empty.
 */
#include "cache/thumbnail_cache.h"

#include <shlobj.h>

namespace {

const wchar_t kFileName[] = L"KorvaneCache.db";

}  // namespace

std::vector<CachePath> thumbnail_cache_places() {
    std::vector<CachePath> places;
    // Wide, so that a folder whose name the code page cannot hold works too.
    std::vector<wchar_t> module(32768);
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), DWORD(module.size()));
    // A length equal to the buffer's size means the path was cut short, and that place is passed
    // over.
    if (length > 0 && length < module.size()) {
        CachePath folder(module.data(), length);
        const std::size_t separator = folder.find_last_of(L"\\/");
        if (separator != CachePath::npos) places.push_back(folder.substr(0, separator + 1) + kFileName);
    }
    wchar_t local[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)))
        places.push_back(CachePath(local) + L"\\Korvane\\" + kFileName);
    return places;
}
