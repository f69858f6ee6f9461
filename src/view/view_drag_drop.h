// Drag and drop with the file view: the view as drop target for text, file
// lists and shell item lists, and as drag source of its selection.
#pragma once

#include <windows.h>

#include "transfer/drag_drop.h"
#include "view/view_state.h"

// Registers the view (UM_DROPTARGET, formats CF_TEXT, CF_HDROP, "Shell
// IDList Array") and says so in a message box when that fails. 1 on success.
int RegisterViewDropTarget(HWND view);
void RevokeViewDropTarget(HWND view);
// Drags the selection out of the view; runs until the drop. A drop onto an
// item of that selection does nothing.
void StartViewDrag(HWND view);
// Drags started; the tests of the drag threshold read it.
extern int view_drag_starts;

// UM_DROPTARGET: the drag format, the effect, the hover marking, the drop.
void OnDropTargetEvent(HWND view, int event, DropEvent* drop);
// UM_DRAGSOURCE: the selection's data in format: its files (a drive is
// none) in one CF_HDROP or one "Shell IDList Array".
void OnDragSource(HWND view, UINT format, DataRequest* request);
// Fills request for format from a path list of exact paths and their "Shell
// IDList Array" block, which is stored or freed.
void ProvideDragData(HWND view, UINT format, DataRequest* request, const WCHAR* paths, HGLOBAL idlistArray);

enum DropKind { DROP_NONE, DROP_FOLDER, DROP_PROGRAM, DROP_OTHER };
// Where files dropped on item (null: empty space, or a paste) go, and what
// the target is; target receives its exact path (MAX_PATH units).
DropKind ClassifyDropTarget(const ViewState* state, const FolderItem* item, WCHAR* target);
