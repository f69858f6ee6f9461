#include "view/file_view.h"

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
#include "shell/item_id_list.h"
#include "shell/code_page_text.h"
#include "shell/shell_names.h"
#include "view/cell_painting.h"
#include "view/shown_folder_check.h"
#include "view/view_commands.h"
#include "view/view_drag_drop.h"
#include "view/view_input.h"
#include "view/view_picture_steps.h"
#include "view/view_scroll.h"

namespace {

int signed_low(LPARAM value) { return short(LOWORD(value)); }
int signed_high(LPARAM value) { return short(HIWORD(value)); }

// The display name of an absolute list, as its parent shows it.
void folder_display_name(LPCITEMIDLIST pidl, WCHAR* name) {
    SHFILEINFOW info{};
    name[0] = 0;
    if (pidl && SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info, SHGFI_DISPLAYNAME | SHGFI_PIDL))
        wide_copy(info.szDisplayName, name, MAX_PATH);
}

void OnTimer(HWND view, UINT_PTR id) {
    // One-shot: whatever fired is killed first.
    KillTimer(view, id);
    ViewState* state = view_state_of(view);
    if (!state) return;
    switch (id) {
    case TIMER_THUMBNAILS:
        thumbs_restart_at(view, FirstVisibleIndex(view), ThumbSourceOf(view));
        break;
    case TIMER_AUTOSCROLL_UP:
        OnVScroll(view, SB_LINEUP);
        state->autoScrollArmed = 0;
        break;
    case TIMER_AUTOSCROLL_DOWN:
        OnVScroll(view, SB_LINEDOWN);
        state->autoScrollArmed = 0;
        break;
    case TIMER_FOLDERCHECK:
        CheckShownFolder(view);
        break;
    }
}

LRESULT CALLBACK FileViewProc(HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        SetWindowLongPtrA(view, GWLP_USERDATA, 0);
        return 0;
    case WM_DESTROY:
        DetachViewState(view);
        return 0;
    case WM_SIZE:
        UpdateScrollRange(view, signed_low(lparam), signed_high(lparam));
        return 0;
    case WM_PAINT:
        PaintView(view);
        return 0;
    case WM_KEYDOWN:
        // Keys arrive as commands from the accelerator table.
        return 0;
    case WM_CHAR:
        OnTypedChar(view, char(wparam), GetMessageTime());
        return 0;
    case WM_COMMAND:
        OnCommand(view, LOWORD(wparam));
        return 0;
    case WM_TIMER:
        OnTimer(view, wparam);
        return 0;
    case WM_VSCROLL:
        OnVScroll(view, LOWORD(wparam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(view, signed_low(lparam), signed_high(lparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnButtonDown(view, signed_low(lparam), signed_high(lparam));
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(view);
        return 0;
    case WM_RBUTTONUP:
        OnRightButtonUp(view, signed_low(lparam), signed_high(lparam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLeftDoubleClick(view, signed_low(lparam), signed_high(lparam));
        return 0;
    case UM_DRAGHOVER:
        OnDragHover(view, signed_low(LPARAM(wparam)), signed_high(LPARAM(wparam)));
        return 0;
    case UM_DROPFILES: {
        // A drop comes with the effect its drag negotiated, a paste with its
        // own; either way a DropEvent.
        const auto* drop = reinterpret_cast<const DropEvent*>(wparam);
        return OnDropFiles(view, reinterpret_cast<HGLOBAL>(lparam), drop ? drop->effect : DROPEFFECT_COPY);
    }
    case UM_FOLDERCHANGED:
        OnFolderChanged(view);
        return 0;
    case UM_DIMENSIONSKNOWN: {
        // The status line of the current item gains the picture's size.
        ViewState* state = view_state_of(view);
        if (state && state->currentItem && reinterpret_cast<const FolderItem*>(lparam) == state->currentItem) {
            ShowItemStatus(view);
        }
        return 0;
    }
    case UM_DROPTARGET:
        OnDropTargetEvent(view, int(wparam), reinterpret_cast<DropEvent*>(lparam));
        return 0;
    case UM_DRAGSOURCE:
        OnDragSource(view, UINT(wparam), reinterpret_cast<DataRequest*>(lparam));
        return 0;
    case UM_DROPTEXT:
        return 0;
    case UM_PICTURESTEP:
        return OnPictureStep(view, reinterpret_cast<PictureStepRequest*>(lparam));
    }
    return DefWindowProcA(view, message, wparam, lparam);
}

// An open or refresh of the listing: a folder change that arrives inside it
// (shell calls pump messages) must not enter the listing then; it is posted
// again once the outermost such work has ended.
class ListingWork {
public:
    ListingWork(HWND view, ViewState* state) : view_(view), state_(state), outermost_(!state->listingBusy) {
        state->listingBusy = 1;
    }
    ~ListingWork() {
        if (!outermost_) return;
        state_->listingBusy = 0;
        if (state_->folderChangePending) {
            state_->folderChangePending = 0;
            PostMessageA(view_, UM_FOLDERCHANGED, 0, 0);
        }
    }
    ListingWork(const ListingWork&) = delete;
    ListingWork& operator=(const ListingWork&) = delete;

private:
    HWND view_;
    ViewState* state_;
    bool outermost_;
};

}  // namespace

HWND CreateFileView(HWND parent, HINSTANCE instance, const char* className) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = FileViewProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className;
    // A second main window in the same process finds the class registered.
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    return CreateWindowExA(WS_EX_CLIENTEDGE, className, "fileview", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(INT_PTR(kFileViewId)), instance, nullptr);
}

namespace {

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

}  // namespace

ThumbRunSource ThumbSourceOf(HWND view) {
    ThumbRunSource source{};
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return source;
    source.items = state->listing->items;
    // The box as the view shows it, in the display's pixels.
    CellMetrics metrics{};
    if (ComputeCellMetrics(settings, &metrics)) {
        source.box_width = metrics.boxWidth;
        source.box_height = metrics.boxHeight;
    }
    source.plugins = settings.susie.Use == 1 ? plugin_list : nullptr;
    source.upright = settings.picture.Orientation != 0;
    source.decoders = settings.thumbnail.Threads;
    source.cache = thumbnail_cache;
    // The view's own thread paints the cell: windows are drawn by the thread
    // that owns them wherever that matters (Wine shows another thread's
    // drawing only at the owner's next flush).
    source.repaint_item = InvalidateItem;
    source.dimensions_known = [](HWND view, const FolderItem* item) {
        PostMessageA(view, UM_DIMENSIONSKNOWN, 0, reinterpret_cast<LPARAM>(item));
    };
    return source;
}

void AttachViewState(HWND view, ViewState* state) {
    DetachViewState(view);
    if (!state) return;
    auto* listing = static_cast<FolderListing*>(GlobalAlloc(GPTR, sizeof(FolderListing)));
    if (!listing) return;
    listing->items = ptrlist_new();
    state->listing = listing;
    state->dropHoverItem = nullptr;
    state->pressX = state->pressY = -1;
    state->listingBusy = state->folderChangePending = 0;
    state->sortKey = SORT_BY_NAME;
    SetWindowLongPtrA(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    RegisterViewDropTarget(view);
    if (state->specialFolder == -1) {
        // Opening writes the field it reads.
        std::vector<WCHAR> path(state->folderPath, state->folderPath + wide_length(state->folderPath) + 1);
        OpenFolderOrDesktop(view, path.data());
    } else {
        OpenFolder(view, {.csidl = state->specialFolder}, OPEN_SPECIAL);
    }
    // A start folder that names nothing (a special-folder number the shell
    // does not know) would leave an empty window: the desktop instead.
    if (!listing->pidl) OpenFolder(view, {.csidl = CSIDL_DESKTOP}, OPEN_SPECIAL);
    ArmShownFolderCheck(view);
}

void OpenFolderOrDesktop(HWND view, const WCHAR* path) {
    OpenFolder(view, {.path = path}, OPEN_BY_PATH);
    // A name that parses but is no folder to list (a file, a broken shell
    // name) shows the desktop, as text that does not parse does, so that
    // the title and the grid name the same place.
    ViewState* state = view_state_of(view);
    if (state && state->listing && state->listing->pidl && !state->listing->folder)
        OpenFolder(view, {.csidl = CSIDL_DESKTOP}, OPEN_SPECIAL);
}

void DetachViewState(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    SetWindowLongPtrA(view, GWLP_USERDATA, 0);
    KillTimer(view, TIMER_FOLDERCHECK);
    thumbs_stop();
    if (FolderListing* listing = state->listing) {
        listing_free(listing);
        // listing_free leaves the folder's own list, which only the view frees.
        shell_free(listing->pidl);
        GlobalFree(listing);
        state->listing = nullptr;
    }
    // The items are gone; the start-folder fields stay for the save.
    state->currentItem = nullptr;
    state->dropHoverItem = nullptr;
    RevokeViewDropTarget(view);
    watch_stop();
}

void OpenFolder(HWND view, const FolderTarget& target, OpenMode mode) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    HWND parent = GetParent(view);
    FolderListing* listing = state->listing;
    ListingWork work(view, state);
    watch_stop();
    RevokeViewDropTarget(view);
    SetCapture(parent);
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    thumbs_stop();
    state->currentItem = nullptr;
    state->dropHoverItem = nullptr;
    state->specialFolder = -1;

    WCHAR nameToFind[MAX_PATH] = L"";
    switch (mode) {
    case OPEN_BY_PATH:
        if (target.path && std::wcscmp(target.path, L"..") == 0) {
            // Going up puts the focus on the folder just left.
            folder_display_name(listing->pidl, nameToFind);
            listing_open_name(view, listing, L"..");
        } else {
            listing_open_name(view, listing, target.path);
        }
        break;
    case OPEN_BY_PIDL:
        listing_open_child(view, listing, target.pidl);
        break;
    case OPEN_SPECIAL:
        listing_open_special(view, listing, target.csidl);
        state->specialFolder = target.csidl;
        break;
    case OPEN_REFRESH:
        listing_open_name(view, listing, L".");
        break;
    }

    folder_path_of(listing->pidl, state->folderPath, kMaxPathUnits);
    listing_sort(view, 0);

    int indexToShow = 1;
    PtrNode* first = ptrlist_at(listing->items, 1);
    if (first) SetCurrentItem(view, static_cast<FolderItem*>(first->data));
    else ShowItemStatus(view);
    if (nameToFind[0]) {
        int index = 0;
        for (PtrNode* node = listing->items; node; node = node->next, ++index) {
            auto* item = static_cast<FolderItem*>(node->data);
            if (item && std::wcscmp(item->wide_name, nameToFind) == 0) {
                SetCurrentItem(view, item);
                indexToShow = index;
                break;
            }
        }
    }

    if (listing->pidl) {
        InvalidateRect(view, nullptr, FALSE);
        WCHAR title[MAX_PATH];
        folder_display_name(listing->pidl, title);
        set_window_text_exact(parent, title);
        UpdateScrollRange(view, 0, 0);
        EnsureVisible(view, indexToShow, ROW_TO_TOP);
        thumbs_start_all(view, ThumbSourceOf(view));
        ForgetVanishedThumbnails(listing);
    }
    ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    RegisterViewDropTarget(view);
    if (settings.CheckFolder) watch_start(view, state->folderPath, UM_FOLDERCHANGED);
}

void OnFolderChanged(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    if (state->listingBusy) {
        state->folderChangePending = 1;
        return;
    }
    ListingWork work(view, state);
    if (ShownFolderGone(state)) {
        OpenNearestExistingFolder(view);
        return;
    }
    bool wasRunning = thumbs_running();
    if (wasRunning) thumbs_stop();
    if (listing_refresh(view, state->listing)) {
        UpdateScrollRange(view, 0, 0);
        InvalidateRect(view, nullptr, FALSE);
        PtrNode* items = state->listing->items;
        // Compared by address only: a removed item's record is freed. A
        // changed one keeps its record, with a new size to show.
        if (state->currentItem && ptrlist_index_of(items, state->currentItem) < 0) state->currentItem = nullptr;
        ShowItemStatus(view);
        if (state->dropHoverItem && ptrlist_index_of(items, state->dropHoverItem) < 0)
            state->dropHoverItem = nullptr;
        thumbs_start(view, FirstVisibleIndex(view), ThumbSourceOf(view));
    } else if (wasRunning) {
        thumbs_start(view, FirstVisibleIndex(view), ThumbSourceOf(view));
    }
}
