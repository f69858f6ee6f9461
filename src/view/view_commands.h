// The file view's commands: every key of the accelerator table, toolbar
// button and drop-down menu item ends here.
#pragma once

#include <windows.h>

#include "view/view_state.h"

// Carries out command id; an unknown id does nothing.
void OnCommand(HWND view, int id);

// Grows or shrinks the box by delta on both sides, within the client area
// and down to the system icon size; a refused step changes nothing.
void StepIconSize(HWND view, int delta);
// Sets the box to width x height and lays out and repaints everything.
void SetIconSize(HWND view, int width, int height);
// The cells change size (a new box, or the view is now on a display of
// another scale): the paint resources for the view's display, the rows, the
// current item at the top, and every thumbnail made again for the box as
// shown, from the first visible cell.
void RemakeCells(HWND view);

// Asks once before deleting the selection (naming the one item, or the
// count of several), to the recycle bin (recycle 1) or for good, and
// deletes it on OK in one operation; when the bin cannot take some of it,
// asks again before deleting those for good. A path too long for the
// shell's operations refuses the whole set; that and a failure are said.
void ConfirmDelete(HWND view, int recycle);
// The menu of empty space: a new folder (in file-system folders) and the
// shown folder's properties.
void ShowBackgroundMenu(HWND view);

// UM_DROPFILES: copies, moves, links or opens the listed files by the drop
// menu's rules, then frees the list. A left drop onto a folder does what
// effect says (the one its drag negotiated, or a paste's: DROPEFFECT_MOVE
// moves, DROPEFFECT_LINK makes shortcuts, anything else copies). 1 when it
// was done; a failure is said.
int OnDropFiles(HWND view, HGLOBAL paths, DWORD effect);
