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
#include "shell/context_menu.h"
#include "shell/idlist_array.h"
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
#include "view/view_selection.h"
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
    if (!state || !state->currentItem || !state->currentItem->path || !selection_count(state)) return;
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

// The exact paths of the items, each followed by a zero and the run by
// another (a path list), for the shell's file operations; names receives
// their shown names in the same order. Items that are no file or folder in
// a folder (a drive is none) are left out. A path longer than those
// operations take refuses the whole set, and is said: nothing is half done.
std::vector<WCHAR> items_path_list(HWND view, const std::vector<FolderItem*>& items, std::vector<std::wstring>* names) {
    std::vector<WCHAR> list;
    names->clear();
    ViewState* state = view_state_of(view);
    IShellFolder* folder = state && state->listing ? state->listing->folder : nullptr;
    for (FolderItem* item : items) {
        const WCHAR* name = wide_path_file_name(item->path);
        if (!name || !*name) continue;
        item_name_fill(folder, item);
        if (wide_length(item->path) >= MAX_PATH) {
            report_failure(view, IDS_PATH_TOO_LONG, item->wide_name, 0);
            names->clear();
            return {};
        }
        list.insert(list.end(), item->path, item->path + wide_length(item->path) + 1);
        names->push_back(item->wide_name);
    }
    if (list.empty()) return {};
    list.push_back(0);
    return list;
}

// The one name, or "N 個の項目" for several, for a question or a failure.
std::wstring name_or_count(const std::vector<std::wstring>& names) {
    if (names.size() == 1) return names[0];
    return std::to_wstring(names.size()) + L" \u500b\u306e\u9805\u76ee";
}

// The paths at the positions of a path list, as a path list of their own,
// or (others 1) all the rest.
std::vector<WCHAR> path_list_part(const WCHAR* paths, const std::vector<int>& positions, int others) {
    std::vector<WCHAR> part;
    int position = 0;
    std::size_t next = 0;
    for (const WCHAR* path = paths; *path; path += wide_length(path) + 1, ++position) {
        const bool listed = next < positions.size() && positions[next] == position;
        if (listed) ++next;
        if (listed != bool(others)) part.insert(part.end(), path, path + wide_length(path) + 1);
    }
    part.push_back(0);
    return part;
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
    // The current item alone; with nothing selected, nothing.
    if (!state || !state->listing || !state->currentItem || !state->currentItem->path || !selection_count(state))
        return;
    int index = ptrlist_index_of(state->listing->items, state->currentItem);
    int x = 0, y = 0;
    CellOrigin(view, index, &x, &y);
    RECT window{};
    GetWindowRect(view, &window);
    FolderItem* item = state->currentItem;
    item_name_fill(state->listing->folder, item);
    // Copied (a list of one): a refresh while the dialog is up may free the item.
    std::vector<WCHAR> old_path(item->path, item->path + std::wcslen(item->path) + 1);
    old_path.push_back(0);
    rename_dialog(view, item->path, item->wide_name, window.left + x, window.top + y);
    ForgetThumbnailsOfGone(old_path.data());
}

// Cut and copy take the selection, in both the names' form and the shell's;
// the view does not mark what was cut.
void CopyToClipboard(HWND view, DWORD effect) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    const std::vector<FolderItem*> items = selected_items(state);
    std::vector<std::wstring> names;
    std::vector<WCHAR> paths = items_path_list(view, items, &names);
    if (paths.empty()) return;
    std::vector<LPCITEMIDLIST> lists;
    for (const FolderItem* item : items)
        if (wide_path_file_name(item->path) && *wide_path_file_name(item->path)) lists.push_back(item->pidl);
    HGLOBAL idlistArray = make_idlist_array_of(state->listing->pidl, lists.data(), int(lists.size()));
    if (!ClipboardPutFiles(paths.data(), effect, idlistArray))
        report_failure(view, IDS_CLIPBOARD_FAILED, name_or_count(names).c_str(), 0);
}

// More than this many files opened at once is refused: each starts a program.
constexpr int kOpenAtOnce = 16;

// Enter: one item as OpenItem does; several files each with its program,
// after one question naming their count. A folder is entered only alone.
void OpenSelection(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    const std::vector<FolderItem*> items = selected_items(state);
    if (items.empty()) return;
    if (items.size() == 1) {
        OpenItem(view, items[0]);
        return;
    }
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator) return;
    // Copies: the question's loop may let a refresh free the items.
    std::vector<LPITEMIDLIST> files;
    for (const FolderItem* item : items)
        if (!(item->attributes & SFGAO_FOLDER) && item->pidl)
            if (LPITEMIDLIST copy = pidl_copy(allocator.get(), item->pidl)) files.push_back(copy);
    LPITEMIDLIST folder = pidl_copy(allocator.get(), state->listing->pidl);
    const std::wstring count = std::to_wstring(files.size());
    if (files.size() > std::size_t(kOpenAtOnce)) {
        report_failure(view, IDS_OPEN_TOO_MANY, std::to_wstring(kOpenAtOnce).c_str(), 0);
    } else if (!files.empty() && folder &&
               ask_ok_cancel(view, IDS_CONFIRM_OPEN_MANY, count.c_str(), IDS_CONFIRM_OPEN_CAPTION, MB_ICONQUESTION)) {
        for (LPITEMIDLIST file : files) shell_open(view, folder, file);
    }
    for (LPITEMIDLIST file : files) allocator->Free(file);
    if (folder) allocator->Free(folder);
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

// The shell's sheet for the selection: one item's own, or the set's.
void Properties(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    const std::vector<FolderItem*> items = selected_items(state);
    if (items.size() == 1) {
        shell_properties(view, state->listing->pidl, items[0]->pidl);
        return;
    }
    SelectionIdLists copies = CopySelectedIdLists(state);
    if (copies.lists.empty() || !state->listing->folder) return;
    IShellFolder* folder = state->listing->folder;
    folder->AddRef();
    shell_context_menu_verb(view, folder, copies.lists.data(), int(copies.lists.size()), "properties");
    folder->Release();
}

}  // namespace

void ConfirmDelete(HWND view, int recycle) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    // Taken before the question: while it is asked a refresh may free the items.
    std::vector<std::wstring> names;
    std::vector<WCHAR> paths = items_path_list(view, selected_items(state), &names);
    if (paths.empty()) return;
    const bool one = names.size() == 1;
    const std::wstring count = std::to_wstring(names.size());
    const UINT question = recycle ? (one ? IDS_CONFIRM_RECYCLE : IDS_CONFIRM_RECYCLE_MANY)
                                  : (one ? IDS_CONFIRM_DELETE : IDS_CONFIRM_DELETE_MANY);
    if (!ask_ok_cancel(view, question, one ? names[0].c_str() : count.c_str(), IDS_CONFIRM_DELETE_CAPTION,
                       MB_ICONINFORMATION))
        return;
    // Some shells destroy what the bin cannot take without a word: that is
    // asked again, and done only on a second OK; a Cancel then does nothing
    // at all, to the rest neither.
    std::vector<WCHAR> destroyed;
    if (recycle) {
        const std::vector<int> refused = recycle_bin_refusals(paths.data());
        if (!refused.empty()) {
            const std::wstring refusedCount = std::to_wstring(refused.size());
            const bool alone = refused.size() == 1;
            if (!ask_ok_cancel(view, alone ? IDS_CONFIRM_DESTROY : IDS_CONFIRM_DESTROY_MANY,
                               alone ? names[std::size_t(refused[0])].c_str() : refusedCount.c_str(),
                               IDS_CONFIRM_DELETE_CAPTION, MB_ICONWARNING | MB_DEFBUTTON2))
                return;
            if (refused.size() == names.size()) {
                recycle = 0;
            } else {
                destroyed = path_list_part(paths.data(), refused, 0);
                paths = path_list_part(paths.data(), refused, 1);
            }
        }
    }
    // One operation for all (two when part of them cannot go to the bin).
    DWORD error = file_delete(view, paths.data(), recycle);
    ForgetThumbnailsOfGone(paths.data());
    if (!error && !destroyed.empty()) {
        error = file_delete(view, destroyed.data(), 0);
        ForgetThumbnailsOfGone(destroyed.data());
    }
    if (error) report_failure(view, IDS_DELETE_FAILED, name_or_count(names).c_str(), error);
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
        OpenSelection(view);
        break;
    case IDM_SELECT_ALL:
        SelectAll(view);
        ShowItemStatus(view);
        break;
    case IDM_TOGGLE_SELECTION:
        if (state && state->currentItem) {
            ToggleSelected(view, state->currentItem);
            ShowItemStatus(view);
        }
        break;
    case IDM_EXTEND_HOME:
        MoveCurrent(view, MOVE_HOME, MOVE_EXTENDING);
        break;
    case IDM_EXTEND_END:
        MoveCurrent(view, MOVE_END, MOVE_EXTENDING);
        break;
    case IDM_EXTEND_UP:
        MoveCurrent(view, MOVE_UP, MOVE_EXTENDING);
        break;
    case IDM_EXTEND_DOWN:
        MoveCurrent(view, MOVE_DOWN, MOVE_EXTENDING);
        break;
    case IDM_EXTEND_RIGHT:
        MoveCurrent(view, MOVE_RIGHT, MOVE_EXTENDING);
        break;
    case IDM_EXTEND_LEFT:
        MoveCurrent(view, MOVE_LEFT, MOVE_EXTENDING);
        break;
    case IDM_EXTEND_PAGE_UP:
        MoveCurrent(view, MOVE_PAGE_UP, MOVE_EXTENDING);
        break;
    case IDM_EXTEND_PAGE_DOWN:
        MoveCurrent(view, MOVE_PAGE_DOWN, MOVE_EXTENDING);
        break;
    case IDM_FOCUS_UP:
        MoveCurrent(view, MOVE_UP, MOVE_FOCUS_ONLY);
        break;
    case IDM_FOCUS_DOWN:
        MoveCurrent(view, MOVE_DOWN, MOVE_FOCUS_ONLY);
        break;
    case IDM_FOCUS_RIGHT:
        MoveCurrent(view, MOVE_RIGHT, MOVE_FOCUS_ONLY);
        break;
    case IDM_FOCUS_LEFT:
        MoveCurrent(view, MOVE_LEFT, MOVE_FOCUS_ONLY);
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
