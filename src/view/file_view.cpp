/*
 * Runs the file view window. CreateFileView registers the class and creates the child window.
 * FileViewProc routes each message to the handler in the view module it belongs to, and OnTimer
 * dispatches the one-shot timers. AttachViewState hangs a ViewState on the window's user data,
 * gives it an empty listing and opens its start folder. DetachViewState takes these down again and
 * clears the user data, which is also 0 before any state is attached.
 */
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
#include "view/current_item.h"
#include "view/view_input.h"
#include "view/view_navigation.h"
#include "view/view_picture_steps.h"
#include "view/view_scroll.h"

namespace {

// Client coordinates arrive as signed 16-bit halves. The short cast keeps a captured pointer that
// is left of or above the window negative.
int signed_low(LPARAM value) { return short(LOWORD(value)); }
int signed_high(LPARAM value) { return short(HIWORD(value)); }

void OnTimer(HWND view, UINT_PTR id) {
    // One-shot: whatever fired is killed first.
    KillTimer(view, id);
    // The timer is killed even when no state is found, so a stray timer does not keep firing.
    ViewState* state = view_state_of(view);
    if (!state) return;
    switch (id) {
    case TIMER_THUMBNAILS:
        RetargetThumbnails(view);
        break;
    case TIMER_AUTOSCROLL_UP:
        OnVScroll(view, SB_LINEUP);
        // The flag drops after a single line, so each further line needs the timer to be set
        // again.
        state->autoScrollArmed = 0;
        break;
    case TIMER_AUTOSCROLL_DOWN:
        OnVScroll(view, SB_LINEDOWN);
        state->autoScrollArmed = 0;
        break;
    case TIMER_FOLDERCHECK:
        // CheckShownFolder sets its timer again itself, so this check repeats while the other
        // timers fire once.
        CheckShownFolder(view);
        break;
    case TIMER_ICONS:
        EndIconWait(view);
        break;
    }
}

LRESULT CALLBACK FileViewProc(HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        // Every handler that reads the user data finds 0 until AttachViewState stores a state.
        SetWindowLongPtrA(view, GWLP_USERDATA, 0);
        return 0;
    case WM_DESTROY:
        // Frees the listing and stops the worker and the watcher while the window still exists.
        DetachViewState(view);
        return 0;
    case WM_SIZE:
        // The new client width is in the low word and the height in the high word.
        UpdateScrollRange(view, signed_low(lparam), signed_high(lparam));
        return 0;
    case WM_PAINT:
        PaintView(view);
        return 0;
    case WM_KEYDOWN:
        // Keys arrive as commands from the accelerator table.
        return 0;
    case WM_CHAR:
        // Only the low byte of the character code is passed on, together with the time of the
        // message.
        OnTypedChar(view, char(wparam), GetMessageTime());
        return 0;
    case WM_COMMAND:
        // The low word is the IDM_ identifier, whether it came from a key, a toolbar button or a
        // menu item.
        OnCommand(view, LOWORD(wparam));
        return 0;
    case WM_TIMER:
        OnTimer(view, wparam);
        return 0;
    case WM_VSCROLL:
        OnVScroll(view, LOWORD(wparam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(view, signed_low(lparam), signed_high(lparam), wparam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnButtonDown(view, signed_low(lparam), signed_high(lparam), wparam, message == WM_RBUTTONDOWN);
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureLost(view);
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
        // For this message the point is packed into wparam, not lparam.
        OnDragHover(view, signed_low(LPARAM(wparam)), signed_high(LPARAM(wparam)));
        return 0;
    case UM_DROPFILES: {
        // A drop comes with the effect its drag negotiated, a paste with its
        // own; either way a DropEvent.
        const auto* drop = reinterpret_cast<const DropEvent*>(wparam);
        // The handler's result goes back to the sender. A message without a DropEvent counts as a
        // copy.
        return OnDropFiles(view, reinterpret_cast<HGLOBAL>(lparam), drop ? drop->effect : DROPEFFECT_COPY);
    }
    case UM_FOLDERCHANGED:
        OnFolderChanged(view);
        return 0;
    case UM_THUMBNAILSREADY:
        OnThumbnailsReady(view);
        return 0;
    case UM_DROPTARGET:
        OnDropTargetEvent(view, int(wparam), reinterpret_cast<DropEvent*>(lparam));
        return 0;
    case UM_DRAGSOURCE:
        OnDragSource(view, UINT(wparam), reinterpret_cast<DataRequest*>(lparam));
        return 0;
    case UM_DROPTEXT:
        // Dropped text is accepted and ignored.
        return 0;
    case UM_PICTURESTEP:
        // The picture step's result goes back to the sender.
        return OnPictureStep(view, reinterpret_cast<PictureStepRequest*>(lparam));
    }
    return DefWindowProcA(view, message, wparam, lparam);
}

}  // namespace

HWND CreateFileView(HWND parent, HINSTANCE instance, const char* className) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all. The redraw styles repaint the
    // whole grid on any resize, since the column count follows the width.
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = FileViewProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className;
    // A second main window in the same process finds the class registered.
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    // Created at 0 x 0 with its own vertical scroll bar, whose position is the grid's top row.
    return CreateWindowExA(WS_EX_CLIENTEDGE, className, "fileview", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(INT_PTR(kFileViewId)), instance, nullptr);
}

void AttachViewState(HWND view, ViewState* state) {
    // Any state that is already attached is torn down first, so its timers, worker and drop target
    // do not outlive the switch.
    DetachViewState(view);
    if (!state) return;
    // GPTR zero-fills the listing, so its pidl starts null and the desktop fallback below can test
    // it.
    auto* listing = static_cast<FolderListing*>(GlobalAlloc(GPTR, sizeof(FolderListing)));
    if (!listing) return;
    listing->items = ptrlist_new();
    state->listing = listing;
    state->dropHoverItem = nullptr;
    state->pressX = state->pressY = -1;
    state->listingBusy = state->folderChangePending = 0;
    state->iconTimerSet = state->iconWaitOver = 0;
    state->sortKey = SORT_BY_NAME;
    // Stored before the folder is opened, since OpenFolder is given only the window and must find
    // the state through it.
    SetWindowLongPtrA(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    RegisterViewDropTarget(view);
    // -1 means the start folder is the path in folderPath; any other value is a special-folder
    // number.
    if (state->specialFolder == -1) {
        // Opening writes the field it reads.
        std::vector<WCHAR> path(state->folderPath, state->folderPath + wide_length(state->folderPath) + 1);
        OpenFolderOrDesktop(view, path.data());
    } else {
        OpenFolder(view, {.csidl = state->specialFolder}, OPEN_SPECIAL, QUIET);
    }
    // A start folder that names nothing (a special-folder number the shell
    // does not know) would leave an empty window: the desktop instead.
    if (!listing->pidl) OpenFolder(view, {.csidl = CSIDL_DESKTOP}, OPEN_SPECIAL);
    // Starts the once-a-second check of the folder now shown.
    ArmShownFolderCheck(view);
}

void DetachViewState(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    // The user data is cleared first, so messages handled during the teardown already find no
    // state.
    SetWindowLongPtrA(view, GWLP_USERDATA, 0);
    KillTimer(view, TIMER_FOLDERCHECK);
    KillTimer(view, TIMER_ICONS);
    state->iconTimerSet = 0;
    // The worker is stopped before the listing and its items are freed.
    thumbs_stop(state->worker);
    if (FolderListing* listing = state->listing) {
        listing_free(listing);
        // listing_free leaves the folder's own list, which only the view frees.
        shell_free(listing->pidl);
        // The listing block itself came from GlobalAlloc in AttachViewState.
        GlobalFree(listing);
        state->listing = nullptr;
    }
    // The items are gone; the start-folder fields stay for the save.
    state->currentItem = nullptr;
    state->dropHoverItem = nullptr;
    RevokeViewDropTarget(view);
    watch_stop(&state->watch);
}
