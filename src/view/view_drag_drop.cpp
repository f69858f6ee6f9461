#include "view/view_drag_drop.h"

#include <shlobj.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "folder/folder_listing.h"
#include "shell/idlist_array.h"
#include "shell/shell_names.h"
#include "shell/shortcut.h"
#include "shell/wide_path.h"
#include "transfer/clipboard.h"
#include "transfer/path_list.h"
#include "view/cell_painting.h"
#include "view/view_selection.h"
#include "view/view_state.h"

int view_drag_starts = 0;

namespace {

// The format negotiated at the last drag enter: drag over carries none.
UINT dragFormat = 0;

// The view a drag of its selection is running from, else null.
HWND draggingView = nullptr;

// Files dragged from a view onto an item of their own selection would go
// into themselves: such a drop does nothing.
bool onto_own_selection(HWND view, const ViewState* state) {
    return draggingView == view && state->dropHoverItem && item_selected(state, state->dropHoverItem);
}

UINT shell_idlist_format() { return RegisterClipboardFormatA("Shell IDList Array"); }

// "ドロップターゲットの登録に失敗しました。" in code page 932.
constexpr char kRegisterFailed[] =
    "\x83\x68\x83\x8d\x83\x62\x83\x76\x83\x5e\x81\x5b\x83\x51\x83\x62\x83\x67\x82\xcc\x93\x6f\x98\x5e\x82\xc9"
    "\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";

// What dropped files would become, as the cursor shows it: a copy; a move
// with Shift, a shortcut with Ctrl+Shift or Alt. An effect the source does
// not allow gives way to the first one it does. The drop does this one.
DWORD file_drop_effect(DWORD keys, DWORD allowed) {
    DWORD wanted = DROPEFFECT_COPY;
    if (((keys & MK_CONTROL) && (keys & MK_SHIFT)) || (keys & MK_ALT)) wanted = DROPEFFECT_LINK;
    else if (keys & MK_SHIFT) wanted = DROPEFFECT_MOVE;
    if (allowed & wanted) return wanted;
    for (DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
        if (allowed & effect) return effect;
    return DROPEFFECT_NONE;
}

void drag_over(HWND view, DropEvent* drop) {
    POINT point{drop->point->x, drop->point->y};
    drop->effect = DROPEFFECT_NONE;
    if (WindowFromPoint(point) == view && (dragFormat == CF_TEXT || dragFormat == CF_HDROP)) {
        ScreenToClient(view, &point);
        drop->effect = dragFormat == CF_TEXT ? DROPEFFECT_COPY | DROPEFFECT_LINK
                                             : file_drop_effect(drop->keyState, drop->allowed);
        SendMessageA(view, UM_DRAGHOVER, MAKEWPARAM(WORD(point.x), WORD(point.y)), 0);
        // Files dropped where there is no path would go nowhere the user chose.
        ViewState* state = view_state_of(view);
        WCHAR target[MAX_PATH];
        if (dragFormat == CF_HDROP && state &&
            (ClassifyDropTarget(state, state->dropHoverItem, target) == DROP_NONE || onto_own_selection(view, state)))
            drop->effect = DROPEFFECT_NONE;
    }
    if (ViewState* state = view_state_of(view))
        state->rightDrag = (drop->keyState & MK_RBUTTON) || GetKeyState(VK_RBUTTON) < 0;
}

void drag_leave(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    int hovered = state->dropHoverItem ? ptrlist_index_of(state->listing->items, state->dropHoverItem) : 0;
    state->dropHoverItem = nullptr;
    if (hovered > 0) RepaintItem(view, hovered);
}

void drop_data(HWND view, DropEvent* drop) {
    if (!drop->data) return;
    if (drop->format == CF_TEXT) {
        SetForegroundWindow(view);
        if (void* text = GlobalLock(drop->data)) {
            SendMessageA(view, UM_DROPTEXT, reinterpret_cast<WPARAM>(drop), reinterpret_cast<LPARAM>(text));
            GlobalUnlock(drop->data);
        }
    } else if (drop->format == CF_HDROP) {
        const ViewState* state = view_state_of(view);
        if (state && onto_own_selection(view, state)) return;
        SetForegroundWindow(view);
        HGLOBAL paths = ReadDropFiles(drop->data);
        // Nothing left that names a file as dropped: nothing to do.
        if (path_list_empty(paths)) {
            if (paths) GlobalFree(paths);
            return;
        }
        SendMessageA(view, UM_DROPFILES, reinterpret_cast<WPARAM>(drop), reinterpret_cast<LPARAM>(paths));
    }
}

}  // namespace

int RegisterViewDropTarget(HWND view) {
    const UINT formats[] = {CF_TEXT, CF_HDROP, shell_idlist_format()};
    if (RegisterWindowDropTarget(view, UM_DROPTARGET, formats, 3)) return 1;
    MessageBoxA(view, kRegisterFailed, "Error", MB_ICONERROR | MB_OK);
    return 0;
}

void RevokeViewDropTarget(HWND view) { RevokeWindowDropTarget(view); }

void StartViewDrag(HWND view) {
    ++view_drag_starts;
    const UINT formats[] = {CF_HDROP, shell_idlist_format()};
    // Whatever the target did shows up through the folder watcher.
    HWND outer = draggingView;
    draggingView = view;
    DoWindowDragDrop(view, UM_DRAGSOURCE, formats, 2, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    draggingView = outer;
}

void OnDropTargetEvent(HWND view, int event, DropEvent* drop) {
    if (!drop) return;
    switch (event) {
    case DROP_DRAGENTER:
        // The effect stays as the last drag over left it.
        dragFormat = drop->format;
        break;
    case DROP_DRAGOVER:
        if (drop->point) drag_over(view, drop);
        break;
    case DROP_DRAGLEAVE:
        drag_leave(view);
        break;
    case DROP_DROP:
        drop_data(view, drop);
        // OLE sends no drag leave after a drop: a drop of text, or of
        // nothing usable, would leave its cell marked.
        drag_leave(view);
        break;
    }
}

void OnDragSource(HWND view, UINT format, DataRequest* request) {
    ViewState* state = view_state_of(view);
    if (!request || !state || !state->listing) return;
    std::vector<WCHAR> paths;
    std::vector<LPCITEMIDLIST> lists;
    for (const FolderItem* item : selected_items(state)) {
        // A drive is no file to hand over; one path the shell cannot take
        // keeps the whole set back, as a copy or delete of it would.
        const WCHAR* name = wide_path_file_name(item->path);
        if (!name || !*name) continue;
        if (wide_length(item->path) >= MAX_PATH) return;
        paths.insert(paths.end(), item->path, item->path + wide_length(item->path) + 1);
        lists.push_back(item->pidl);
    }
    if (lists.empty()) return;
    paths.push_back(0);
    HGLOBAL idlistArray = make_idlist_array_of(state->listing->pidl, lists.data(), int(lists.size()));
    ProvideDragData(view, format, request, paths.data(), idlistArray);
}

void ProvideDragData(HWND, UINT format, DataRequest* request, const WCHAR* paths, HGLOBAL idlistArray) {
    if (format == CF_HDROP) {
        request->data = BuildDropFiles(paths);
    } else if (format == shell_idlist_format() && idlistArray) {
        request->data = idlistArray;
        return;
    }
    if (idlistArray) GlobalFree(idlistArray);
}

DropKind ClassifyDropTarget(const ViewState* state, const FolderItem* item, WCHAR* target) {
    target[0] = 0;
    if (!item) {
        if (!wide_copy(state->folderPath, target, MAX_PATH) || !target[0]) return DROP_NONE;
        return DROP_FOLDER;
    }
    if (!item->path || !wide_copy(item->path, target, MAX_PATH)) {
        target[0] = 0;
        return DROP_NONE;
    }
    const WCHAR* name = wide_path_file_name(target);
    if (item->attributes & SFGAO_LINK) {
        WCHAR link[MAX_PATH];
        wide_copy(target, link, MAX_PATH);
        WIN32_FIND_DATAW found{};
        if (!shortcut_read_target(link, target, &found) || !target[0]) {
            target[0] = 0;
            return DROP_NONE;
        }
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return DROP_FOLDER;
        const WCHAR* file = wide_path_file_name(target);
        return wide_is_program_name(file ? file : target) ? DROP_PROGRAM : DROP_OTHER;
    }
    if (item->attributes & SFGAO_FOLDER) return DROP_FOLDER;
    return wide_is_program_name(name ? name : target) ? DROP_PROGRAM : DROP_OTHER;
}
