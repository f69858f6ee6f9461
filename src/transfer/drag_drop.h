// OLE drag and drop for any window, through messages: a drop target that
// turns the four IDropTarget calls into one window message, and a drag whose
// data object asks its window for the data. The objects know nothing of
// files or of the file view. All on the GUI thread.
#pragma once

#include <windows.h>
#include <ole2.h>

// What the drop-target message's lParam points to. Point, data and data
// object are valid only while the message is handled.
struct DropEvent {
    POINTL* point;            // screen point of the call; null for drag leave
    DWORD effect;             // written by the window; kept from call to call
    DWORD allowed;            // the effects the source allows; 0 for drag leave
    DWORD keyState;           // grfKeyState of the call; 0 for drag leave
    UINT format;              // the negotiated clipboard format, or 0
    HGLOBAL data;             // its data when a format was negotiated
    IDataObject* dataObject;  // the caller's for drag enter and drop, else null
};

// What the data message's lParam points to: the window stores a global
// block of the asked format here (it passes to the receiver), or leaves it
// null.
struct DataRequest {
    HGLOBAL data;
};

enum DropEventKind { DROP_DRAGENTER = 0, DROP_DRAGOVER = 1, DROP_DRAGLEAVE = 2, DROP_DROP = 3 };

// Registers window as a drop target that sends message (wParam the event,
// lParam the DropEvent) and negotiates the formats in their order. 1 on
// success; registration holds the only reference.
int RegisterWindowDropTarget(HWND window, UINT message, const UINT* formats, int count);
// RevokeDragDrop for window, which frees its target.
HRESULT RevokeWindowDropTarget(HWND window);
// A complete drag offering the formats: each GetData sends message to
// window (wParam the format, lParam a DataRequest). The final effect when
// the drag ended in a drop, else -1.
int DoWindowDragDrop(HWND window, UINT message, const UINT* formats, int count, DWORD allowed);

// The objects themselves, with a reference count of 0, for the operations
// above and for tests that call their methods directly. Null when memory
// cannot be had.
IDropTarget* drop_target_new(HWND window, UINT message, const UINT* formats, int count);
IDataObject* data_object_new(HWND window, UINT message, const UINT* formats, int count);
// dragButton is MK_LBUTTON or MK_RBUTTON, initialKeys the MK_ bits down
// when the drag started.
IDropSource* drop_source_new(DWORD initialKeys, DWORD dragButton);

// Objects made and not yet freed: every count returning to 0 shows here.
extern int drag_objects_alive;
