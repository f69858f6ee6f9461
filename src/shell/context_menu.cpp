/*
 * Shows and runs the shell's context menu for a folder's items. GetUIObjectOf gives an
 * IContextMenu, which is upgraded to IContextMenu2 so context_menu_forward can pass menu messages
 * to it while TrackPopupMenu runs. Command ids in the popup start at 1, and the chosen one is
 * turned back into an offset. shell_context_menu_verb skips the popup and invokes a named verb.
 */
#include "shell/context_menu.h"

#include "shell/scoped_win32.h"

namespace {

// The menu being tracked; GUI thread only, set only inside TrackPopupMenu.
IContextMenu2* active_context_menu = nullptr;

}  // namespace

int shell_context_menu(HWND owner, IShellFolder* folder, LPCITEMIDLIST* items, int count, POINT screen) {
    if (!folder || !items || count <= 0) return 0;
    ComRef<IContextMenu> first;
    if (FAILED(folder->GetUIObjectOf(owner, UINT(count), items, IID_IContextMenu, nullptr, first.put_void())))
        return 0;
    ComRef<IContextMenu2> menu;
    if (FAILED(first->QueryInterface(IID_IContextMenu2, menu.put_void()))) return 0;
    // The IContextMenu2 reference keeps the object alive, so the first reference can go.
    first.reset();
    HMENU popup = CreatePopupMenu();
    if (!popup) return 0;
    // idCmdFirst 1 keeps 0 free for "nothing chosen" from TrackPopupMenu; ids run up to 0x7FFF.
    if (FAILED(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_EXPLORE))) {
        DestroyMenu(popup);
        return 0;
    }
    // Set only around the modal tracking loop, so forwarded messages reach the menu only while it
    // is open.
    active_context_menu = menu.get();
    UINT chosen = UINT(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr));
    active_context_menu = nullptr;
    int result = 1;
    if (chosen) {
        CMINVOKECOMMANDINFO invoke{};
        invoke.cbSize = sizeof invoke;
        invoke.hwnd = owner;
        // InvokeCommand takes an offset from idCmdFirst, so the chosen id 5 is sent as offset 4.
        invoke.lpVerb = MAKEINTRESOURCEA(chosen - 1);
        invoke.nShow = SW_SHOWNORMAL;
        if (FAILED(menu->InvokeCommand(&invoke))) result = 0;
    }
    DestroyMenu(popup);
    return result;
}

int shell_context_menu_verb(HWND owner, IShellFolder* folder, LPCITEMIDLIST* items, int count, const char* verb) {
    if (!folder || !items || count <= 0 || !verb) return 0;
    ComRef<IContextMenu> menu;
    if (FAILED(folder->GetUIObjectOf(owner, UINT(count), items, IID_IContextMenu, nullptr, menu.put_void())))
        return 0;
    // Some menus know their verbs only once they were asked for their items.
    HMENU popup = CreatePopupMenu();
    // The result is ignored: the verb is still tried when QueryContextMenu fails or no popup could
    // be made.
    if (popup) menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_DEFAULTONLY);
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = sizeof invoke;
    invoke.hwnd = owner;
    invoke.lpVerb = verb;
    invoke.nShow = SW_SHOWNORMAL;
    const int done = SUCCEEDED(menu->InvokeCommand(&invoke));
    if (popup) DestroyMenu(popup);
    return done;
}

LRESULT context_menu_forward(UINT message, WPARAM wparam, LPARAM lparam) {
    // -1 when no menu is being tracked; otherwise the menu's own HRESULT.
    if (!active_context_menu) return -1;
    return active_context_menu->HandleMenuMsg(message, wparam, lparam);
}
