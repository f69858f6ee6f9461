#include "view/view_picture_steps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "folder/folder_listing.h"
#include "folder/thumbnail_lock.h"
#include "pictures/resampler.h"
#include "view/current_item.h"
#include "view/view_scroll.h"
#include "view/view_state.h"

namespace {

int may_be_picture(const FolderItem* item) {
    return item && item->path && !(item->attributes & SFGAO_FOLDER) && !item->not_a_picture;
}

// The node of the item whose exact path is path, or null.
PtrNode* node_of_path(PtrNode* items, const WCHAR* path) {
    if (!path) return nullptr;
    for (PtrNode* node = items->next; node; node = node->next) {
        const auto* item = static_cast<const FolderItem*>(node->data);
        if (item && item->path && std::wcscmp(item->path, path) == 0) return node;
    }
    return nullptr;
}

// A copy of the item's thumbnail, taken under the thumbnail lock (a worker
// may replace or give it up meanwhile); null when it has none.
HBITMAP copy_thumbnail(const FolderItem* item) {
    ThumbnailLock lock;
    DIBSECTION section{};
    if (!item->thumbnail.bitmap ||
        GetObjectA(item->thumbnail.bitmap, sizeof section, &section) != int(sizeof section) ||
        !section.dsBm.bmBits || section.dsBm.bmBitsPixel != 32 || section.dsBm.bmWidth <= 0)
        return nullptr;
    const int height = section.dsBm.bmHeight < 0 ? -section.dsBm.bmHeight : section.dsBm.bmHeight;
    void* pixels = nullptr;
    HBITMAP copy = make_dib32(section.dsBm.bmWidth, height, &pixels);
    if (!copy) return nullptr;
    // make_dib32 checked the size's product; a 32-bit row has no filler.
    std::memcpy(pixels, section.dsBm.bmBits, std::size_t(section.dsBm.bmWidth) * std::size_t(height) * 4);
    if (section.dsBmih.biHeight < 0) {
        // Stored top down: turned to the copy's bottom-up rows.
        auto* rows = static_cast<std::uint32_t*>(pixels);
        const std::size_t width = std::size_t(section.dsBm.bmWidth);
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(rows + std::size_t(top) * width, rows + std::size_t(top + 1) * width,
                             rows + std::size_t(bottom) * width);
    }
    return copy;
}

}  // namespace

int OnPictureStep(HWND view, PictureStepRequest* request) {
    ViewState* state = view_state_of(view);
    if (!request || !state || !state->listing || !state->listing->items) return 0;
    PtrNode* items = state->listing->items;
    PtrNode* from = node_of_path(items, request->from);
    const int from_index = from ? ptrlist_index_of(items, from->data)
                                : (state->currentItem ? ptrlist_index_of(items, state->currentItem) : 0);
    // One walk: the candidates' count, and the one the step names.
    int count = 0, found_index = 0, found_place = 0;
    FolderItem* found = nullptr;
    int index = 0;
    for (PtrNode* node = items->next; node; node = node->next) {
        ++index;
        auto* item = static_cast<FolderItem*>(node->data);
        if (!may_be_picture(item)) continue;
        ++count;
        bool take = false;
        switch (request->step) {
        case STEP_THIS: take = index == from_index; break;
        case STEP_NEXT: take = !found && index > from_index; break;
        case STEP_PREVIOUS: take = index < from_index; break;
        case STEP_FIRST: take = !found; break;
        case STEP_LAST: take = true; break;
        }
        if (take) {
            found = item;
            found_index = index;
            found_place = count;
        }
    }
    if (!found || std::wcslen(found->path) >= kMaxPathUnits) return 0;
    std::wcscpy(request->path, found->path);
    request->place = found_place;
    request->count = count;
    {
        // Written by the thumbnail workers with the bitmap.
        ThumbnailLock lock;
        request->width = found->thumbnail.width < 0 ? -found->thumbnail.width : found->thumbnail.width;
        request->height = found->thumbnail.height < 0 ? -found->thumbnail.height : found->thumbnail.height;
        request->thumbnail = request->want_thumbnail ? copy_thumbnail(found) : nullptr;
    }
    if (request->make_current) {
        EnsureVisible(view, found_index, found_index >= from_index ? REVEAL_FORWARD : REVEAL_BACKWARD);
        SetCurrentItem(view, found);
    }
    return 1;
}
