// ViewState: the state the file view carries in its window's user data, and
// the view's own messages, open modes and timers.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include "folder/folder_watcher.h"
#include "folder/thumb_worker.h"
#include "shell/wide_path.h"

struct FolderItem;
struct FolderListing;

struct ViewState {
    // The shown folder's exact file-system path (UTF-16, from its ID list);
    // empty outside the file system. Only the INI holds it in the code page.
    WCHAR folderPath[kMaxPathUnits];
    FolderItem* currentItem;     // the focused item (keys, status line, F2), or null
    FolderItem* dropHoverItem;   // the item under a drag over the view, or null
    FolderListing* listing;      // the shown folder; non-null while attached
    int sortKey;                 // SORT_BY_NAME, _TYPE or _SIZE, with SORT_DESCENDING_BIT
    int specialFolder;           // CSIDL the folder was opened as, else -1
    int autoScrollArmed;         // an auto-scroll timer is pending during a drag
    int rightDrag;               // the last drag over the view had the right button down
    int pressX;                  // client point of the last press on an item; -1: none
    int pressY;
    // An open or a refresh is under way (a shell call in it may let other
    // messages in), and a folder change came meanwhile: taken after it.
    int listingBusy;
    int folderChangePending;
    // Counts the changes of the shown items: a walk over them that made a
    // call which may let messages in sees whether they changed meanwhile.
    unsigned itemsGeneration;
    // By how much the fit-to-height toggle grew the box, and the box side it
    // made; 0 while it is off.
    int fitDelta;
    int fittedSize;
    // A UM_THUMBNAILSREADY is on its way (set by decoders, cleared by the view).
    LONG thumbnailNoticePosted;
    // Cells that may yet get a thumbnail wait for it before asking the shell
    // for their icons (view/cell_painting.cpp): TIMER_ICONS is set, and once
    // it fires the next paint asks for every icon still missing.
    int iconTimerSet;
    int iconWaitOver;
    ThumbWorker worker;  // makes the thumbnails of the shown items
    FolderWatch watch;   // the shown folder's watcher, while CheckFolder is on
    // The selection (view/view_selection.h). While selectionMarked is 0 it is
    // the current item alone and no item carries a mark; while it is 1 the
    // items' marks are the selection, counted here so that no paint or
    // status line walks the list. The anchor is where ranges start.
    int selectionMarked;
    int selectedCount;
    unsigned long long selectedBytes;
    FolderItem* selectionAnchor;
};

enum ViewMessage : UINT {
    UM_DROPTARGET = WM_APP + 100,
    UM_DRAGSOURCE = WM_APP + 101,
    UM_DRAGHOVER = WM_APP + 102,
    UM_DROPTEXT = WM_APP + 103,
    UM_DROPFILES = WM_APP + 104,
    UM_FOLDERCHANGED = WM_APP + 200,
    // Posted by a thumbnail run's decoders, one at a time: thumbnails were
    // stored (or given up) since the last one.
    UM_THUMBNAILSREADY = WM_APP + 201,
    // Sent by the picture window: lParam a PictureStepRequest to answer
    // (view_picture_steps.h); the result is 1 when it was.
    UM_PICTURESTEP = WM_APP + 202,
    // Sent by the view to its parent, which owns the frame's windows:
    // lParam is the status text to show (UTF-16),
    UM_STATUSTEXT = WM_APP + 300,
    // lParam the exact path of the picture to show in the picture window,
    UM_SHOWPICTURE = WM_APP + 301,
    // the about box is asked for.
    UM_SHOWABOUT = WM_APP + 302,
};

// The state in the view's user data, or null.
inline ViewState* view_state_of(HWND view) {
    return reinterpret_cast<ViewState*>(GetWindowLongPtrA(view, GWLP_USERDATA));
}

enum OpenMode {
    OPEN_BY_PATH = 0,  // a path or parsable name, or ".." for the parent
    OPEN_BY_PIDL = 1,  // relative to the shown folder
    OPEN_SPECIAL = 2,  // a CSIDL
    OPEN_REFRESH = 3,  // the shown folder again
    OPEN_ABSOLUTE = 4,  // an absolute list
};

// What OpenFolder opens; the mode says which field counts.
struct FolderTarget {
    const WCHAR* path = nullptr;
    LPCITEMIDLIST pidl = nullptr;
    int csidl = 0;
};

enum ViewTimer : UINT_PTR {
    TIMER_THUMBNAILS = 1000,
    TIMER_AUTOSCROLL_UP = 1001,
    TIMER_AUTOSCROLL_DOWN = 1002,
    TIMER_FOLDERCHECK = 1003,
    TIMER_ICONS = 1004,
};

inline constexpr int kFileViewId = 100;
