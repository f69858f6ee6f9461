#include "view/view_navigation.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "cache/thumbnail_cache.h"
#include "folder/folder_listing.h"
#include "folder/folder_watcher.h"
#include "folder/item_sort.h"
#include "pictures/susie_host.h"
#include "settings/settings.h"
#include "shell/code_page_text.h"
#include "shell/item_id_list.h"
#include "shell/message_box.h"
#include "shell/shell_actions.h"
#include "shell/shell_names.h"
#include "shell/shortcut.h"
#include "shell/wide_path.h"
#include "view/cell_painting.h"
#include "view/current_item.h"
#include "view/view_drag_drop.h"
#include "view/view_resources.h"
#include "view/view_scroll.h"
#include "view/view_selection.h"

namespace {

// The display name of an absolute list, as its parent shows it.
void folder_display_name(LPCITEMIDLIST pidl, WCHAR* name) {
    SHFILEINFOW info{};
    name[0] = 0;
    if (pidl && SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info, SHGFI_DISPLAYNAME | SHGFI_PIDL))
        wide_copy(info.szDisplayName, name, MAX_PATH);
}

// The cache's rows of files this folder no longer has go: the listing is
// the one moment the whole folder is known.
void ForgetVanishedThumbnails(const FolderListing* listing) {
    if (!thumbnail_cache) return;
    std::wstring folder;
    std::vector<std::wstring> present;
    for (PtrNode* node = listing->items; node; node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        if (!item || !item->path) continue;
        const std::wstring path = item->path;
        const std::size_t separator = path.rfind(L'\\');
        if (separator == std::wstring::npos) continue;
        if (folder.empty()) folder = path.substr(0, separator);
        if (path.compare(0, separator, folder) == 0 && separator == folder.size()) present.push_back(path);
    }
    if (!folder.empty()) thumbnail_cache_keep_only(thumbnail_cache, folder.c_str(), std::move(present));
}

IShellFolder* desktop_folder() {
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
    return desktop;
}

// The absolute list of the folder target names (a new list, the caller's),
// or null with *reason set. A name that does not parse is the desktop, as it
// has always been.
LPITEMIDLIST target_pidl(const FolderListing* listing, const FolderTarget& target, OpenMode mode, HRESULT* reason) {
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator) {
        *reason = E_OUTOFMEMORY;
        return nullptr;
    }
    LPITEMIDLIST pidl = nullptr;
    switch (mode) {
    case OPEN_BY_PATH:
        if (!target.path || !*target.path) {
            *reason = E_INVALIDARG;
            return nullptr;
        }
        if (std::wcscmp(target.path, L"..") == 0) {
            // Up from the desktop: the desktop stays.
            pidl = pidl_parent(allocator.get(), listing->pidl);
            if (!pidl) pidl = static_cast<LPITEMIDLIST>(shell_alloc_zeroed(2));
        } else if (IShellFolder* desktop = desktop_folder()) {
            pidl = parse_display_name(desktop, target.path);
            desktop->Release();
            if (!pidl) pidl = static_cast<LPITEMIDLIST>(shell_alloc_zeroed(2));
        }
        break;
    case OPEN_BY_PIDL:
        pidl = listing->pidl && target.pidl ? pidl_concat(listing->pidl, target.pidl) : nullptr;
        break;
    case OPEN_ABSOLUTE:
        pidl = target.pidl ? pidl_copy(allocator.get(), target.pidl) : nullptr;
        break;
    case OPEN_SPECIAL: {
        const HRESULT found = SHGetSpecialFolderLocation(GetDesktopWindow(), target.csidl, &pidl);
        if (FAILED(found)) {
            *reason = found;
            return nullptr;
        }
        break;
    }
    case OPEN_REFRESH:
        pidl = listing->pidl ? pidl_copy(allocator.get(), listing->pidl) : nullptr;
        break;
    }
    if (!pidl) *reason = E_FAIL;
    return pidl;
}

// The folder of the listing whose shown name is name, and its position; 0
// when there is none. Only folders are asked their names: the one left is
// a folder, and folders come first.
int find_folder_by_name(const FolderListing* listing, const WCHAR* name, FolderItem** found) {
    int index = 0;
    for (PtrNode* node = listing->items; node; node = node->next, ++index) {
        auto* item = static_cast<FolderItem*>(node->data);
        if (!item || !(item->attributes & SFGAO_FOLDER)) continue;
        item_name_fill(listing->folder, item);
        if (std::wcscmp(item->wide_name, name) == 0) {
            *found = item;
            return index;
        }
    }
    return 0;
}

// Shows what the listing now holds: the current item (the first, or the one
// named), the title, the scroll range, and the cache's view of the folder.
void show_new_listing(HWND view, ViewState* state, const WCHAR* nameToFind) {
    FolderListing* listing = state->listing;
    folder_path_of(listing->pidl, state->folderPath, kMaxPathUnits);
    listing_sort(view, 0);
    int indexToShow = 1;
    PtrNode* first = ptrlist_at(listing->items, 1);
    if (first) SetCurrentItem(view, static_cast<FolderItem*>(first->data));
    else ShowItemStatus(view);
    FolderItem* named = nullptr;
    if (nameToFind[0]) {
        if (const int index = find_folder_by_name(listing, nameToFind, &named)) {
            SetCurrentItem(view, named);
            indexToShow = index;
        }
    }
    InvalidateRect(view, nullptr, FALSE);
    WCHAR title[MAX_PATH];
    folder_display_name(listing->pidl, title);
    set_window_text_exact(GetParent(view), title);
    UpdateScrollRange(view, 0, 0);
    EnsureVisible(view, indexToShow, ROW_TO_TOP);
    ForgetVanishedThumbnails(listing);
}

bool is_folder(const WCHAR* path) {
    const std::vector<WCHAR> form = long_path_form(path);
    const DWORD attributes = form.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(form.data());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int ShownFolderGone(const ViewState* state) {
    return state && state->folderPath[0] && !is_folder(state->folderPath);
}

void OpenNearestExistingFolder(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    std::vector<WCHAR> path(state->folderPath, state->folderPath + wide_length(state->folderPath) + 1);
    // Said nowhere: the check comes back every second while the folder is gone.
    while (wide_path_cut_last(path.data()))
        if (is_folder(path.data()) && OpenFolder(view, {.path = path.data()}, OPEN_BY_PATH, QUIET)) return;
    OpenFolder(view, {.csidl = CSIDL_DESKTOP}, OPEN_SPECIAL, QUIET);
}

ItemsChange::ItemsChange(HWND view) : view_(view), state_(view_state_of(view)), outermost_(false) {
    if (!state_) return;
    outermost_ = !state_->listingBusy;
    state_->listingBusy = 1;
    ++state_->itemsGeneration;
    thumbs_stop(state_->worker);
}

ItemsChange::~ItemsChange() {
    if (!outermost_) return;
    state_->listingBusy = 0;
    // The view may have been detached meanwhile (its window closed).
    if (view_state_of(view_) == state_ && state_->listing && state_->listing->pidl)
        thumbs_start(state_->worker, view_, FirstVisibleIndex(view_), ThumbSourceOf(view_));
    if (state_->folderChangePending) {
        state_->folderChangePending = 0;
        PostMessageA(view_, UM_FOLDERCHANGED, 0, 0);
    }
}

ThumbRunSource ThumbSourceOf(HWND view) {
    ThumbRunSource source{};
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return source;
    source.items = state->listing->items;
    // The box as the view shows it, in the display's pixels.
    CellMetrics metrics{};
    if (ViewCellMetrics(view, &metrics)) {
        source.box_width = metrics.boxWidth;
        source.box_height = metrics.boxHeight;
    }
    source.plugins = settings.susie.Use == 1 ? plugin_list : nullptr;
    source.upright = settings.picture.Orientation != 0;
    source.decoders = settings.thumbnail.Threads;
    source.cache = thumbnail_cache;
    // The view's own thread finds the cells and paints them; the decoders
    // only say that there is something new, at most one message at a time.
    source.repaint_item = [](HWND view, int) { NoteThumbnailsStored(view); };
    source.dimensions_known = [](HWND view, const FolderItem*) { NoteThumbnailsStored(view); };
    return source;
}

void NoteThumbnailsStored(HWND view) {
    ViewState* state = view_state_of(view);
    if (state && InterlockedExchange(&state->thumbnailNoticePosted, 1) == 0)
        PostMessageA(view, UM_THUMBNAILSREADY, 0, 0);
}

void OnThumbnailsReady(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    // A store from now on posts again.
    InterlockedExchange(&state->thumbnailNoticePosted, 0);
    InvalidateFreshThumbnails(view);
    // The current item's picture size may be known now.
    ShowItemStatus(view);
}

void RetargetThumbnails(HWND view) {
    if (ViewState* state = view_state_of(view))
        thumbs_retarget(state->worker, view, FirstVisibleIndex(view), ThumbSourceOf(view));
}

int OpenFolder(HWND view, const FolderTarget& target, OpenMode mode, OpenFailure failure) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return 0;
    HWND parent = GetParent(view);
    FolderListing* listing = state->listing;
    HRESULT reason = S_OK;
    int opened = 0;
    WCHAR failedName[MAX_PATH] = L"";
    {
        ItemsChange change(view);
        watch_stop(&state->watch);
        RevokeViewDropTarget(view);
        SetCapture(parent);
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));

        // Going up puts the focus on the folder just left.
        WCHAR nameToFind[MAX_PATH] = L"";
        if (mode == OPEN_BY_PATH && target.path && std::wcscmp(target.path, L"..") == 0)
            folder_display_name(listing->pidl, nameToFind);

        // The new folder is listed beside the shown one, which stays until
        // the new one is there.
        FolderListing fresh{nullptr, nullptr, ptrlist_new()};
        LPITEMIDLIST pidl = fresh.items ? target_pidl(listing, target, mode, &reason) : nullptr;
        if (!fresh.items) reason = E_OUTOFMEMORY;
        if (pidl) opened = listing_open_pidl(view, &fresh, pidl, desktop_folder(), &reason);
        if (opened) {
            state->currentItem = nullptr;
            state->dropHoverItem = nullptr;
            selection_forget(state);
            listing_free(listing);
            shell_free(listing->pidl);
            *listing = fresh;
            state->specialFolder = mode == OPEN_SPECIAL ? target.csidl : -1;
            show_new_listing(view, state, nameToFind);
        } else {
            // Named for the message; the listing kept the list it was given.
            if (fresh.pidl) folder_display_name(fresh.pidl, failedName);
            listing_free(&fresh);
            shell_free(fresh.pidl);
        }
        ReleaseCapture();
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
        RegisterViewDropTarget(view);
        if (settings.CheckFolder) watch_start(&state->watch, view, state->folderPath, UM_FOLDERCHANGED);
    }
    // An empty name asks for nothing: nothing to say.
    const bool asked = mode != OPEN_BY_PATH || (target.path && *target.path);
    if (!opened && failure == SAY_FAILURE && asked) {
        const WCHAR* name = failedName[0] || mode != OPEN_BY_PATH || !target.path ? failedName : target.path;
        report_failure(parent, IDS_LIST_FAILED, name, DWORD(reason));
    }
    return opened;
}

void OpenFolderOrDesktop(HWND view, const WCHAR* path) {
    if (!OpenFolder(view, {.path = path}, OPEN_BY_PATH, QUIET)) OpenFolder(view, {.csidl = CSIDL_DESKTOP}, OPEN_SPECIAL);
}

void OnFolderChanged(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    if (state->listingBusy) {
        state->folderChangePending = 1;
        return;
    }
    if (ShownFolderGone(state)) {
        ItemsChange change(view);
        OpenNearestExistingFolder(view);
        return;
    }
    ItemsChange change(view);
    if (!listing_refresh(view, state->listing)) return;
    UpdateScrollRange(view, 0, 0);
    InvalidateRect(view, nullptr, FALSE);
    PtrNode* items = state->listing->items;
    // Compared by address only: a removed item's record is freed. A changed
    // one keeps its record, with a new size to show.
    if (state->currentItem && ptrlist_index_of(items, state->currentItem) < 0) state->currentItem = nullptr;
    SelectionAfterRefresh(view);
    ShowItemStatus(view);
    if (state->dropHoverItem && ptrlist_index_of(items, state->dropHoverItem) < 0) state->dropHoverItem = nullptr;
}

void OpenItem(HWND view, FolderItem* item) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !item) return;
    FolderListing* listing = state->listing;
    if (item->attributes & SFGAO_LINK) {
        WCHAR target[MAX_PATH] = L"";
        WIN32_FIND_DATAW found{};
        if (item->path && !shortcut_read_target(item->path, target, &found)) target[0] = 0;
        if (target[0]) {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                OpenFolder(view, {.path = target}, OPEN_BY_PATH);
                return;
            }
            shell_open(view, listing->pidl, item->pidl);
            return;
        }
    }
    if (item->attributes & SFGAO_FOLDER) {
        OpenFolder(view, {.pidl = item->pidl}, OPEN_BY_PIDL);
        return;
    }
    shell_open(view, listing->pidl, item->pidl);
}

void listing_sort(HWND view, int key) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->listing->items) return;
    state->sortKey = sort_key_choose(state->sortKey, key);
    listing_sort_items(state->listing, state->sortKey);
}
