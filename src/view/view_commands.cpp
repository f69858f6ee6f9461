#include "view/view_commands.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "cache/thumbnail_cache.h"
#include "folder/folder_listing.h"
#include "folder/item_sort.h"
#include "shell/file_operations.h"
#include "shell/folder_choice.h"
#include "shell/item_id_list.h"
#include "shell/message_box.h"
#include "shell/module_dir.h"
#include "shell/name_dialogs.h"
#include "shell/shell_names.h"
#include "shell/shortcut.h"
#include "shell/wide_path.h"
#include "shell/path_text.h"
#include "shell/shell_actions.h"
#include "transfer/clipboard.h"
#include "transfer/drag_drop.h"
#include "transfer/path_list.h"
#include "view/cell_painting.h"
#include "view/command_ids.h"
#include "view/grid_layout.h"
#include "view/current_item.h"
#include "view/view_drag_drop.h"
#include "view/view_navigation.h"
#include "view/view_resources.h"
#include "view/view_scroll.h"
#include "view/view_settings.h"
#include "view/window_dpi.h"

namespace {

void Sort(HWND view, int key) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->listing->items) return;
    ItemsChange change(view);
    listing_sort(view, key);
    // The current item keeps its place in the list and is not scrolled to.
    InvalidateRect(view, nullptr, FALSE);
}

void FitToggle(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    // A size chosen since the fit ended it: this press fits again.
    if (state->fitDelta != 0 && settings.IconSizeX == state->fittedSize) {
        StepIconSize(view, -state->fitDelta);
        state->fitDelta = 0;
        return;
    }
    state->fitDelta = 0;
    RECT client{};
    GetClientRect(view, &client);
    // The client's height in the settings' 96-dpi units, rounded down so
    // that the scaled box still fits.
    std::int64_t height = std::int64_t(client.bottom) * kLogicalDpi / window_dpi(view);
    std::int64_t delta = height - settings.IconSizeX;
    if (delta < -kMaxIconSide || delta > kMaxIconSide) return;
    int before = settings.IconSizeX;
    StepIconSize(view, int(delta));
    if (settings.IconSizeX != before) {
        state->fitDelta = int(delta);
        state->fittedSize = settings.IconSizeX;
    }
}

// The picture window loads the current item's own file.
void ViewPicture(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->currentItem || !state->currentItem->path) return;
    // A copy: the window's loop may let a refresh free the item.
    std::vector<WCHAR> path(state->currentItem->path, state->currentItem->path + wide_length(state->currentItem->path) + 1);
    SendMessageA(GetParent(view), UM_SHOWPICTURE, 0, reinterpret_cast<LPARAM>(path.data()));
}

// The folder tree opens at the shown folder.
void ChooseFolder(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    // A copy: the tree's loop may let the view move on and free the list.
    ComRef<IMalloc> allocator = shell_allocator();
    LPITEMIDLIST shown = allocator ? pidl_copy(allocator.get(), state->listing->pidl) : nullptr;
    LPITEMIDLIST chosen = browse_for_folder(view, shown, 0);
    if (shown) allocator->Free(shown);
    if (!chosen) return;
    OpenFolder(view, {.pidl = chosen}, OPEN_ABSOLUTE);
    shell_free(chosen);
}

void TypeFolder(HWND view) {
    const WCHAR* typed = folder_path_dialog(view);
    if (typed) OpenFolderOrDesktop(view, typed);
}

void Help(HWND view) {
    char folder[MAX_PATH], path[MAX_PATH];
    if (!module_dir(folder)) return;
    int length = std::snprintf(path, sizeof path, "%s\\Korvane.html", folder);
    if (length < 0 || length >= int(sizeof path)) return;
    shell_run_beside_exe(view, path);
}

// A text of the string table (the program's own resources).
void load_text(UINT id, char* text, int size) {
    if (!LoadStringA(GetModuleHandleA(nullptr), id, text, size)) text[0] = '\0';
}

// The item's exact path followed by two zeros (a one-path list) for the
// shell's file operations. Empty when the item is no file or folder in a
// folder (a drive is none); empty, and said, when its path is longer than
// those operations take.
std::vector<WCHAR> item_path_list(HWND view, const FolderItem* item) {
    const WCHAR* name = wide_path_file_name(item->path);
    if (!name || !*name) return {};
    if (wide_length(item->path) >= MAX_PATH) {
        report_failure(view, IDS_PATH_TOO_LONG, item->wide_name, 0);
        return {};
    }
    std::vector<WCHAR> list(item->path, item->path + wide_length(item->path) + 1);
    list.push_back(0);
    return list;
}

// The cache's rows of the files of the list that an operation deleted,
// moved or renamed (and of everything under such folders); a file still
// there keeps them.
void ForgetThumbnailsOfGone(const WCHAR* paths) {
    for (const WCHAR* path = paths; path && *path; path += std::wcslen(path) + 1)
        if (GetFileAttributesW(long_path_form(path).data()) == INVALID_FILE_ATTRIBUTES)
            thumbnail_cache_forget(thumbnail_cache, path);
}

void Rename(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->currentItem || !state->currentItem->path) return;
    int index = ptrlist_index_of(state->listing->items, state->currentItem);
    int x = 0, y = 0;
    CellOrigin(view, index, &x, &y);
    RECT window{};
    GetWindowRect(view, &window);
    const FolderItem* item = state->currentItem;
    // Copied (a list of one): a refresh while the dialog is up may free the item.
    std::vector<WCHAR> old_path(item->path, item->path + std::wcslen(item->path) + 1);
    old_path.push_back(0);
    rename_dialog(view, item->path, item->wide_name, window.left + x, window.top + y);
    ForgetThumbnailsOfGone(old_path.data());
}

// Cut and copy take the current item alone; the view does not mark it.
void CopyToClipboard(HWND view, DWORD effect) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->currentItem) return;
    std::vector<WCHAR> path = item_path_list(view, state->currentItem);
    if (!path.empty() && !ClipboardPutFiles(path.data(), effect))
        report_failure(view, IDS_CLIPBOARD_FAILED, state->currentItem->wide_name, 0);
}

// A paste is a drop of the clipboard's files on empty space, a move after a
// cut, and consumes them: the same files cannot be pasted twice. Files that
// could not be pasted stay on the clipboard.
void Paste(HWND view) {
    ViewState* state = view_state_of(view);
    // A folder without a path takes no files: the shell would put them in
    // the process's current directory. The clipboard keeps them.
    if (!state || !state->folderPath[0]) return;
    HGLOBAL paths = ClipboardGetFiles();
    if (path_list_empty(paths)) {
        // Nothing on the clipboard that names a file as it stands.
        if (paths) GlobalFree(paths);
        return;
    }
    // A paste is no drag: a right drag before it must not bring the menu.
    state->rightDrag = 0;
    DropEvent paste{};
    paste.effect = ClipboardPreferredEffect() & DROPEFFECT_MOVE ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    if (SendMessageA(view, UM_DROPFILES, reinterpret_cast<WPARAM>(&paste), reinterpret_cast<LPARAM>(paths)))
        ClipboardEmpty();
}

enum DropChoice { CANCEL = 0, COPY = 1, MOVE = 2, SHORTCUT = 3, OPEN_WITH = 4 };

// Carries out what a drop or paste chose for the list; 1 when it was done,
// 0 when cancelled or failed (and said so).
int CarryOutDrop(HWND view, int choice, const WCHAR* target, const WCHAR* list) {
    DWORD error = 0;
    UINT failure = 0;
    switch (choice) {
    case COPY:
        error = file_copy_to(view, target, list);
        failure = IDS_COPY_FAILED;
        break;
    case MOVE:
        error = file_move_to(view, target, list);
        ForgetThumbnailsOfGone(list);
        failure = IDS_MOVE_FAILED;
        break;
    case SHORTCUT:
        // No reason comes with a shortcut that was not made.
        if (shortcuts_create(target, list) == path_list_count(list)) return 1;
        failure = IDS_SHORTCUT_FAILED;
        break;
    case OPEN_WITH:
        error = open_with_program(view, target, list);
        failure = IDS_OPEN_WITH_FAILED;
        break;
    default:
        return 0;
    }
    if (choice != SHORTCUT && !error) return 1;
    const WCHAR* name = wide_path_file_name(target);
    report_failure(view, failure, name ? name : target, error);
    return 0;
}

void Properties(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->currentItem) return;
    shell_properties(view, state->listing->pidl, state->currentItem->pidl);
}

}  // namespace

void ConfirmDelete(HWND view, int recycle) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->currentItem) return;
    // Taken before the question: while it is asked a refresh may free the item.
    std::vector<WCHAR> path = item_path_list(view, state->currentItem);
    if (path.empty()) return;
    const std::wstring name = state->currentItem->wide_name;
    if (!ask_ok_cancel(view, recycle ? IDS_CONFIRM_RECYCLE : IDS_CONFIRM_DELETE, name.c_str(),
                       IDS_CONFIRM_DELETE_CAPTION, MB_ICONINFORMATION))
        return;
    // Some shells destroy what the bin cannot take without a word: that is
    // asked again, and done only on a second OK.
    if (recycle && !recycle_bin_takes(path.data())) {
        if (!ask_ok_cancel(view, IDS_CONFIRM_DESTROY, name.c_str(), IDS_CONFIRM_DELETE_CAPTION,
                           MB_ICONWARNING | MB_DEFBUTTON2))
            return;
        recycle = 0;
    }
    const DWORD error = file_delete(view, path.data(), recycle);
    ForgetThumbnailsOfGone(path.data());
    if (error)
        report_failure(view, IDS_DELETE_FAILED, name.c_str(), error);
}

void ShowBackgroundMenu(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    char text[512];
    enum { NEW_FOLDER = 5, FOLDER_PROPERTIES = 6 };
    // Taken before the menu: while it is tracked the view may move on.
    std::vector<WCHAR> folder(state->folderPath, state->folderPath + wide_length(state->folderPath) + 1);
    ComRef<IMalloc> allocator = shell_allocator();
    LPITEMIDLIST folder_pidl = allocator ? pidl_copy(allocator.get(), state->listing->pidl) : nullptr;
    if (folder[0]) {
        load_text(IDS_NEW_FOLDER, text, sizeof text);
        AppendMenuA(menu, MF_STRING, NEW_FOLDER, text);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
    load_text(IDS_PROPERTIES, text, sizeof text);
    AppendMenuA(menu, MF_STRING, FOLDER_PROPERTIES, text);
    int chosen = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, view, nullptr));
    DestroyMenu(menu);
    if (chosen == NEW_FOLDER) new_folder_dialog(view, folder.data(), cursor.x, cursor.y);
    // The shown folder itself: its list joined with nothing (the desktop's
    // is the display control panel).
    if (chosen == FOLDER_PROPERTIES && folder_pidl) shell_properties(view, folder_pidl, nullptr);
    if (folder_pidl) allocator->Free(folder_pidl);
}

int OnDropFiles(HWND view, HGLOBAL paths, DWORD effect) {
    ViewState* state = view_state_of(view);
    const WCHAR* list = paths ? static_cast<const WCHAR*>(GlobalLock(paths)) : nullptr;
    if (!state || !list || !state->listing) {
        if (list) GlobalUnlock(paths);
        if (paths) GlobalFree(paths);
        return 0;
    }
    WCHAR target[MAX_PATH];
    DropKind kind = ClassifyDropTarget(state, state->dropHoverItem, target);
    if (!target[0]) kind = DROP_NONE;  // no path: nowhere the shell could put them
    HMENU menu = CreatePopupMenu();
    int choice = CANCEL;
    char text[512];
    auto add = [&](UINT id, UINT text_id) {
        load_text(text_id, text, sizeof text);
        AppendMenuA(menu, MF_STRING, id, text);
    };
    if (menu && kind == DROP_FOLDER) {
        add(MOVE, IDS_MOVE_HERE);
        add(COPY, IDS_COPY_HERE);
        add(SHORTCUT, IDS_SHORTCUT_HERE);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        add(CANCEL, IDS_CANCEL);
        choice = effect & DROPEFFECT_MOVE ? MOVE : effect & DROPEFFECT_LINK ? SHORTCUT : COPY;
    } else if (menu && kind == DROP_PROGRAM) {
        add(OPEN_WITH, IDS_OPEN_WITH);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        add(CANCEL, IDS_CANCEL);
        choice = OPEN_WITH;
    }
    if (menu && state->rightDrag && (kind == DROP_FOLDER || kind == DROP_PROGRAM)) {
        POINT cursor{};
        GetCursorPos(&cursor);
        choice = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, view, nullptr));
    }
    if (menu) DestroyMenu(menu);
    const int done = CarryOutDrop(view, choice, target, list);
    GlobalUnlock(paths);
    GlobalFree(paths);
    int hovered = state->dropHoverItem ? ptrlist_index_of(state->listing->items, state->dropHoverItem) : 0;
    state->dropHoverItem = nullptr;
    if (hovered > 0) RepaintItem(view, hovered);
    return done;
}

void StepIconSize(HWND view, int delta) {
    if (delta == 0 || !view_state_of(view)) return;
    std::int64_t width = std::int64_t(settings.IconSizeX) + delta;
    std::int64_t height = std::int64_t(settings.IconSizeY) + delta;
    // Whatever the INI held, a step never makes a box the grid refuses.
    if (width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) return;
    // The limits are the display's pixels: the box as shown.
    const int shownWidth = grid_scaled(int(width), window_dpi(view));
    const int shownHeight = grid_scaled(int(height), window_dpi(view));
    if (delta > 0) {
        RECT client{};
        GetClientRect(view, &client);
        if (shownWidth > client.right || shownHeight > client.bottom) return;
    } else {
        int iconWidth = 0, iconHeight = 0;
        if (!ImageList_GetIconSize(paintResources.systemImageList, &iconWidth, &iconHeight)) return;
        if (shownWidth < iconWidth || shownHeight < iconHeight) return;
    }
    SetIconSize(view, int(width), int(height));
}

void SetIconSize(HWND view, int width, int height) {
    ItemsChange change(view);
    settings.IconSizeX = width;
    settings.IconSizeY = height;
    RemakeCells(view);
}

void RemakeCells(HWND view) {
    // Every thumbnail is made again for the new box, from the first visible cell.
    ItemsChange change(view);
    BuildPaintResources(view, settings);
    InvalidateRect(view, nullptr, TRUE);
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    UpdateScrollRange(view, 0, 0);
    int current = 0;
    if (state->currentItem) current = ptrlist_index_of(state->listing->items, state->currentItem);
    EnsureVisible(view, current < 0 ? 0 : current, ROW_TO_TOP);
}

void OnCommand(HWND view, int id) {
    ViewState* state = view_state_of(view);
    switch (id) {
    case IDM_GO_DESKTOP:
        OpenFolder(view, {.csidl = CSIDL_DESKTOP}, OPEN_SPECIAL);
        break;
    case IDM_GO_MYCOMPUTER:
        OpenFolder(view, {.csidl = CSIDL_DRIVES}, OPEN_SPECIAL);
        break;
    case IDM_GO_PERSONAL:
        // The documents folder (5), whatever the button's label says.
        OpenFolder(view, {.csidl = CSIDL_PERSONAL}, OPEN_SPECIAL);
        break;
    case IDM_GO_UP:
        OpenFolder(view, {.path = L".."}, OPEN_BY_PATH);
        break;
    case IDM_REFRESH:
        // A shown folder gone from disk would list as an empty one.
        if (ShownFolderGone(state)) OpenNearestExistingFolder(view);
        else OpenFolder(view, {}, OPEN_REFRESH);
        break;
    case IDM_SORT_NAME:
    case IDM_SORT_BUTTON:
        Sort(view, SORT_BY_NAME);
        break;
    case IDM_SORT_TYPE:
        Sort(view, SORT_BY_TYPE);
        break;
    case IDM_SORT_SIZE:
        Sort(view, SORT_BY_SIZE);
        break;
    case IDM_ICON_LARGER:
        StepIconSize(view, 16);
        break;
    case IDM_ICON_SMALLER:
        StepIconSize(view, -16);
        break;
    case IDM_ICON_32:
        SetIconSize(view, 32, 32);
        break;
    case IDM_ICON_64:
        SetIconSize(view, 64, 64);
        break;
    case IDM_ICON_128:
        SetIconSize(view, 128, 128);
        break;
    case IDM_ICON_256:
        SetIconSize(view, 256, 256);
        break;
    case IDM_FIT_TOGGLE:
        FitToggle(view);
        break;
    case IDM_OPEN:
        if (state && state->listing && state->currentItem) OpenItem(view, state->currentItem);
        break;
    case IDM_MOVE_HOME:
        MoveCurrent(view, MOVE_HOME);
        break;
    case IDM_MOVE_END:
        MoveCurrent(view, MOVE_END);
        break;
    case IDM_MOVE_UP:
        MoveCurrent(view, MOVE_UP);
        break;
    case IDM_MOVE_DOWN:
        MoveCurrent(view, MOVE_DOWN);
        break;
    case IDM_MOVE_RIGHT:
        MoveCurrent(view, MOVE_RIGHT);
        break;
    case IDM_MOVE_LEFT:
        MoveCurrent(view, MOVE_LEFT);
        break;
    case IDM_PAGE_UP:
        MoveCurrent(view, MOVE_PAGE_UP);
        break;
    case IDM_PAGE_DOWN:
        MoveCurrent(view, MOVE_PAGE_DOWN);
        break;
    case IDM_HELP:
        Help(view);
        break;
    case IDM_VIEW_PICTURE:
        ViewPicture(view);
        break;
    case IDM_DELETE:
        ConfirmDelete(view, 1);
        break;
    case IDM_DELETE_NOW:
        ConfirmDelete(view, 0);
        break;
    case IDM_RENAME:
        Rename(view);
        break;
    case IDM_PROPERTIES:
        Properties(view);
        break;
    case IDM_ABOUT:
        SendMessageA(GetParent(view), UM_SHOWABOUT, 0, 0);
        break;
    case IDM_TYPE_FOLDER:
        TypeFolder(view);
        break;
    case IDM_CHOOSE_FOLDER:
        ChooseFolder(view);
        break;
    case IDM_SETTINGS:
        SettingsCommand(view);
        break;
    case IDM_COPY:
        CopyToClipboard(view, DROPEFFECT_COPY);
        break;
    case IDM_CUT:
        CopyToClipboard(view, DROPEFFECT_MOVE);
        break;
    case IDM_PASTE:
        Paste(view);
        break;
    default:
        // The commands of dialogs, file operations, the clipboard and the
        // picture window join as those land.
        break;
    }
}
