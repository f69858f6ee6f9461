#include "view/view_commands.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "folder/folder_listing.h"
#include "folder/item_sort.h"
#include "shell/module_dir.h"
#include "shell/path_text.h"
#include "shell/shell_actions.h"
#include "view/cell_painting.h"
#include "view/command_ids.h"
#include "view/file_view.h"
#include "view/grid_layout.h"
#include "view/view_input.h"
#include "view/view_scroll.h"

int fitDelta = 0;

namespace {

void Sort(HWND view, int key) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->listing->items) return;
    bool wasRunning = thumbs_running();
    if (wasRunning) thumbs_stop();
    listing_sort(view, key);
    // The current item keeps its place in the list and is not scrolled to.
    InvalidateRect(view, nullptr, FALSE);
    if (wasRunning) thumbs_start(view, FirstVisibleIndex(view), ThumbSourceOf(view));
}

void FitToggle(HWND view) {
    if (fitDelta != 0) {
        StepIconSize(view, -fitDelta);
        fitDelta = 0;
        return;
    }
    RECT client{};
    GetClientRect(view, &client);
    std::int64_t delta = std::int64_t(client.bottom) - settings.IconSizeX;
    if (delta < -kMaxIconSide || delta > kMaxIconSide) return;
    int before = settings.IconSizeX;
    StepIconSize(view, int(delta));
    if (settings.IconSizeX != before) fitDelta = int(delta);
}

// The current item's path as the picture window loads it: the name on disk,
// since a display name may lack the extension.
void ViewPicture(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->currentItem || !state->folderPath[0] || !state->currentItem->file_name[0]) return;
    char path[MAX_PATH];
    lstrcpynA(path, state->folderPath, MAX_PATH);
    if (!path_add_backslash(path) || std::strlen(path) + std::strlen(state->currentItem->file_name) >= MAX_PATH) return;
    std::strcat(path, state->currentItem->file_name);
    SendMessageA(GetParent(view), UM_SHOWPICTURE, 0, reinterpret_cast<LPARAM>(path));
}

void Help(HWND view) {
    char folder[MAX_PATH], path[MAX_PATH];
    if (!module_dir(folder)) return;
    int length = std::snprintf(path, sizeof path, "%s\\Korvane.html", folder);
    if (length < 0 || length >= int(sizeof path)) return;
    shell_run_beside_exe(view, path);
}

}  // namespace

void listing_sort(HWND view, int key) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->listing->items) return;
    state->sortKey = sort_key_choose(state->sortKey, key);
    listing_sort_items(state->listing, state->sortKey);
}

void StepIconSize(HWND view, int delta) {
    if (delta == 0 || !view_state_of(view)) return;
    std::int64_t width = std::int64_t(settings.IconSizeX) + delta;
    std::int64_t height = std::int64_t(settings.IconSizeY) + delta;
    if (delta > 0) {
        RECT client{};
        GetClientRect(view, &client);
        if (width > client.right || height > client.bottom) return;
    } else {
        int iconWidth = 0, iconHeight = 0;
        if (!ImageList_GetIconSize(paintResources.systemImageList, &iconWidth, &iconHeight)) return;
        if (width < iconWidth || height < iconHeight) return;
    }
    // Whatever the INI held, a step never makes a box the grid refuses.
    if (width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) return;
    SetIconSize(view, int(width), int(height));
}

void SetIconSize(HWND view, int width, int height) {
    thumbs_stop();
    settings.IconSizeX = width;
    settings.IconSizeY = height;
    BuildPaintResources(view, settings);
    InvalidateRect(view, nullptr, TRUE);
    UpdateScrollRange(view, 0, 0);
    ViewState* state = view_state_of(view);
    int current = 0;
    if (state && state->listing && state->currentItem)
        current = ptrlist_index_of(state->listing->items, state->currentItem);
    EnsureVisible(view, current < 0 ? 0 : current, ROW_TO_TOP);
    // Every thumbnail is made again for the new box.
    thumbs_start_all(view, ThumbSourceOf(view));
    thumbs_restart_at(view, FirstVisibleIndex(view), ThumbSourceOf(view));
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
        OpenFolder(view, {.path = ".."}, OPEN_BY_PATH);
        break;
    case IDM_REFRESH:
        OpenFolder(view, {}, OPEN_REFRESH);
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
    case IDM_ABOUT:
        SendMessageA(GetParent(view), UM_SHOWABOUT, 0, 0);
        break;
    default:
        // The commands of dialogs, file operations, the clipboard and the
        // picture window join as those land.
        break;
    }
}
