#include "view/view_input.h"

#include <cstdio>
#include <cwchar>
#include <cstdlib>

#include "folder/folder_listing.h"
#include "shell/context_menu.h"
#include "shell/item_id_list.h"
#include "shell/shell_actions.h"
#include "shell/code_page_text.h"
#include "shell/shell_names.h"
#include "shell/shortcut.h"
#include "view/cell_painting.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/type_to_find.h"
#include "view/view_commands.h"
#include "view/view_drag_drop.h"
#include "view/view_scroll.h"
#include "view/view_selection.h"

namespace {

// The prefix lives across folders, like the process.
TypeToFind typeToFind{{}, -1, 0};

// A press on empty space, which becomes a rubber band once dragged: where
// it began in content pixels, whether Ctrl adds to the selection, and the
// band last shown (client pixels) so that its frame is painted away.
struct RubberBand {
    HWND view;
    int armed;
    int active;
    int add;
    long long startX, startY;
    RECT shown;
};
RubberBand band{};

// A plain press on an item of a selection of several keeps the selection,
// so that a drag carries it all; the release without a drag selects the
// item alone.
HWND selectOnRelease = nullptr;

// The content pixel row of a client y: the rows above the top row count.
long long content_y(HWND view, int y) {
    Grid grid{};
    ComputeGrid(view, &grid);
    return y + static_cast<long long>(view_top_row(view)) * grid.cellHeight;
}

void frame_band(HWND view, const RECT& rect) {
    RECT client{};
    GetClientRect(view, &client);
    RECT common{};
    if (!IntersectRect(&common, &rect, &client)) return;
    HDC dc = GetDC(view);
    if (!dc) return;
    FrameRect(dc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
    ReleaseDC(view, dc);
}

// The band from its start to (x, y): the cells it touches selected, the
// view scrolled a row when the pointer passes the top or bottom edge.
void band_to(HWND view, int x, int y) {
    RECT client{};
    GetClientRect(view, &client);
    if (y < 0) OnVScroll(view, SB_LINEUP);
    else if (y >= client.bottom) OnVScroll(view, SB_LINEDOWN);
    const long long nowY = content_y(view, y);
    const long long left = band.startX < x ? band.startX : x, right = band.startX < x ? x : band.startX;
    const long long top = band.startY < nowY ? band.startY : nowY, bottom = band.startY < nowY ? nowY : band.startY;
    // The old frame goes with the repaint of what it covered.
    InvalidateRect(view, &band.shown, FALSE);
    BandSelect(view, left, top, right, bottom);
    const long long offset = nowY - y;
    band.shown = RECT{int(left), int(top - offset), int(right + 1), int(bottom - offset + 1)};
    UpdateWindow(view);
    frame_band(view, band.shown);
    ShowItemStatus(view);
}

void band_end(HWND view) {
    if (band.view != view || !band.armed) return;
    const int wasActive = band.active;
    band = RubberBand{};
    if (!wasActive) return;
    BandEnd(view);
    if (GetCapture() == view) ReleaseCapture();
    InvalidateRect(view, nullptr, FALSE);
}

bool key_down(int key) { return GetKeyState(key) < 0; }

// A press more than 4 pixels away, with the button still down, starts the
// drag; Esc or the other button cancels it.
void drag_check(HWND view, ViewState* state, int x, int y, int button, int otherButton) {
    if (state->pressX <= 0 || state->pressY <= 0 || !key_down(button)) return;
    if (key_down(VK_ESCAPE) || key_down(otherButton)) {
        state->pressX = state->pressY = -1;
        return;
    }
    if (std::abs(state->pressX - x) > 4 || std::abs(state->pressY - y) > 4) {
        // A drag carries the selection: the release after it selects nothing.
        selectOnRelease = nullptr;
        StartViewDrag(view);
    }
}

FolderItem* find_by_prefix(const ViewState* state, const char* prefix) {
    PtrNode* head = state->listing->items;
    PtrNode* current = ptrlist_at(head, item_index(state, state->currentItem));
    auto has_prefix = [&](PtrNode* node) -> bool {
        auto* item = static_cast<FolderItem*>(node->data);
        if (!item) return false;
        item_name_fill(state->listing->folder, item);
        return name_has_prefix(item->name, prefix);
    };
    for (PtrNode* node = current ? current->next : nullptr; node; node = node->next)
        if (has_prefix(node)) return static_cast<FolderItem*>(node->data);
    for (PtrNode* node = head; node; node = node->next) {
        if (has_prefix(node)) return static_cast<FolderItem*>(node->data);
        if (node == current) break;
    }
    return nullptr;
}

}  // namespace

FolderItem* item_at_point(HWND view, int x, int y) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return nullptr;
    int position = HitTest(view, x, y);
    if (position < 0 || position == 0x7FFFFFFF) return nullptr;
    PtrNode* node = ptrlist_at(state->listing->items, position + 1);
    return node ? static_cast<FolderItem*>(node->data) : nullptr;
}

void OnButtonDown(HWND view, int x, int y, WPARAM keys, int rightButton) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    FolderItem* item = item_at_point(view, x, y);
    selectOnRelease = nullptr;
    const int ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
    if (!item) {
        // Empty space: nothing changes unless the press is dragged.
        if (!rightButton && state->listing) {
            band = RubberBand{};
            band.view = view;
            band.armed = 1;
            band.add = ctrl;
            band.startX = x;
            band.startY = content_y(view, y);
        }
        return;
    }
    if (rightButton) {
        // The menu is the selection's when the item is in it, else the item's alone.
        if (item_selected(state, item)) SetFocusItem(view, item);
        else SetCurrentItem(view, item);
    } else if (shift) {
        SelectRange(view, item, ctrl);
        SetFocusItem(view, item);
    } else if (ctrl) {
        ToggleSelected(view, item);
        SetFocusItem(view, item);
        ShowItemStatus(view);
    } else if (item_selected(state, item) && selection_count(state) > 1) {
        SetFocusItem(view, item);
        selectOnRelease = view;
    } else {
        SetCurrentItem(view, item);
    }
    state->pressX = x;
    state->pressY = y;
}

void OnButtonUp(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    state->pressX = state->pressY = -1;
    band_end(view);
    if (selectOnRelease == view) {
        selectOnRelease = nullptr;
        if (state->currentItem) SetCurrentItem(view, state->currentItem);
    }
}

void OnCaptureLost(HWND view) { band_end(view); }

void OnLeftDoubleClick(HWND view, int x, int y) {
    FolderItem* item = item_at_point(view, x, y);
    if (item) OpenItem(view, item);
}

void OnRightButtonUp(HWND view, int x, int y) {
    OnButtonUp(view);
    ViewState* state = view_state_of(view);
    FolderItem* item = item_at_point(view, x, y);
    if (!state || !state->listing) return;
    if (!item) {
        ShowBackgroundMenu(view);
        return;
    }
    // A selected item's menu is the whole selection's; another item is
    // selected alone first.
    if (item_selected(state, item)) SetFocusItem(view, item);
    else SetCurrentItem(view, item);
    // The shell's own menu, owned by the main window, which forwards the
    // menu's drawing messages to it.
    POINT screen{x, y};
    ClientToScreen(view, &screen);
    // The menu's loop may let a refresh free the items or an open release the
    // folder: it works on copies and a reference of its own.
    SelectionIdLists copies = CopySelectedIdLists(state);
    if (copies.lists.empty()) return;
    IShellFolder* folder = state->listing->folder;
    if (folder) folder->AddRef();
    shell_context_menu(GetParent(view), folder, copies.lists.data(), int(copies.lists.size()), screen);
    if (folder) folder->Release();
}

void OnMouseMove(HWND view, int x, int y, WPARAM keys) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    if (band.armed && band.view == view) {
        if (!(keys & MK_LBUTTON)) {
            band_end(view);
        } else if (band.active || std::abs(band.startX - x) > 4 || std::abs(band.startY - content_y(view, y)) > 4) {
            if (!band.active) {
                band.active = 1;
                SetCapture(view);
                BandBegin(view, band.add);
            }
            band_to(view, x, y);
        }
        return;
    }
    if (!item_at_point(view, x, y)) return;
    drag_check(view, state, x, y, VK_LBUTTON, VK_RBUTTON);
    drag_check(view, state, x, y, VK_RBUTTON, VK_LBUTTON);
}

void OnTypedChar(HWND view, char c, long typedAt) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    // Never 0: that means "no character yet".
    long now = typedAt ? typedAt : 1;
    bool modifier = GetAsyncKeyState(VK_CONTROL) < 0 || GetAsyncKeyState(VK_SHIFT) < 0 ||
                    GetAsyncKeyState(VK_MENU) < 0;
    if (!type_to_find_accept(&typeToFind, c, now, modifier)) return;
    FolderItem* found = find_by_prefix(state, typeToFind.prefix);
    if (found) {
        SetCurrentItem(view, found);
        EnsureVisible(view, item_index(state, found), REVEAL_BACKWARD);
    } else {
        type_to_find_reset(&typeToFind);
    }
    type_to_find_record(&typeToFind, now);
}

void OnDragHover(HWND view, int x, int y) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    RECT client{};
    GetClientRect(view, &client);
    if (!state->autoScrollArmed && (y < 10 || y > client.bottom - 10)) {
        KillTimer(view, TIMER_AUTOSCROLL_UP);
        KillTimer(view, TIMER_AUTOSCROLL_DOWN);
        SetTimer(view, y < 10 ? TIMER_AUTOSCROLL_UP : TIMER_AUTOSCROLL_DOWN, 500, nullptr);
        state->autoScrollArmed = 1;
    }
    FolderItem* item = item_at_point(view, x, y);
    if (item && item == state->dropHoverItem) return;
    int oldIndex = item_index(state, state->dropHoverItem);
    state->dropHoverItem = item;
    if (item) RepaintItem(view, item_index(state, item));
    RepaintItem(view, oldIndex);
}
