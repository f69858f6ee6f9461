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

namespace {

// The prefix lives across folders, like the process.
TypeToFind typeToFind{{}, -1, 0};

bool key_down(int key) { return GetKeyState(key) < 0; }

// A press more than 4 pixels away, with the button still down, starts the
// drag; Esc or the other button cancels it.
void drag_check(HWND view, ViewState* state, int x, int y, int button, int otherButton) {
    if (state->pressX <= 0 || state->pressY <= 0 || !key_down(button)) return;
    if (key_down(VK_ESCAPE) || key_down(otherButton)) {
        state->pressX = state->pressY = -1;
        return;
    }
    if (std::abs(state->pressX - x) > 4 || std::abs(state->pressY - y) > 4) StartViewDrag(view);
}

FolderItem* find_by_prefix(const ViewState* state, const char* prefix) {
    PtrNode* head = state->listing->items;
    PtrNode* current = ptrlist_at(head, item_index(state, state->currentItem));
    for (PtrNode* node = current ? current->next : nullptr; node; node = node->next)
        if (node->data && name_has_prefix(static_cast<FolderItem*>(node->data)->name, prefix))
            return static_cast<FolderItem*>(node->data);
    for (PtrNode* node = head; node; node = node->next) {
        if (node->data && name_has_prefix(static_cast<FolderItem*>(node->data)->name, prefix))
            return static_cast<FolderItem*>(node->data);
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

void OnButtonDown(HWND view, int x, int y) {
    ViewState* state = view_state_of(view);
    FolderItem* item = item_at_point(view, x, y);
    if (!state || !item) return;
    SetCurrentItem(view, item);
    state->pressX = x;
    state->pressY = y;
}

void OnButtonUp(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    state->pressX = state->pressY = -1;
}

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
    SetCurrentItem(view, item);
    // The shell's own menu, owned by the main window, which forwards the
    // menu's drawing messages to it.
    POINT screen{x, y};
    ClientToScreen(view, &screen);
    // The menu's loop may let a refresh free the item or an open release the
    // folder: it works on a copy and a reference of its own.
    ComRef<IMalloc> allocator = shell_allocator();
    LPITEMIDLIST pidl = allocator ? pidl_copy(allocator.get(), item->pidl) : nullptr;
    if (!pidl) return;
    IShellFolder* folder = state->listing->folder;
    if (folder) folder->AddRef();
    LPCITEMIDLIST items[] = {pidl};
    shell_context_menu(GetParent(view), folder, items, 1, screen);
    if (folder) folder->Release();
    allocator->Free(pidl);
}

void OnMouseMove(HWND view, int x, int y) {
    ViewState* state = view_state_of(view);
    if (!state || !item_at_point(view, x, y)) return;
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
