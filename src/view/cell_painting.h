// Painting the file view: every cell is composed off-screen in the cell
// bitmap and copied in one BitBlt, under the paint lock.
#pragma once

#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>

#include "settings/settings.h"
#include "view/view_state.h"

// What painting makes from the settings, owned by the painting code. The
// cell bitmap is shared by every painter and guarded by the paint lock.
struct PaintResources {
    HIMAGELIST systemImageList;  // the shell's; fetched on first use, never destroyed
    HBITMAP cellBitmap;
    HFONT cellFont;
    HBRUSH backgroundBrush;
    HBRUSH focusBrush;
    HPEN framePen;
    int dpi;  // of the display they were made for; 0 before the first build
};

extern PaintResources paintResources;

// (Re)makes the cell bitmap (compatible with window's DC), the white frame
// pen, the two brushes and the caption font from s, for the display window
// is on; nothing when the cell size is refused.
void BuildPaintResources(HWND window, const Settings& s);
// The dots per inch the paint resources were made for, 96 before: every
// size of the view is in that display's pixels.
int ViewDpi();
// Deletes those five objects that exist; the system image list stays.
void FreePaintResources();

// WM_PAINT: only the cells that meet the update rectangle.
void PaintView(HWND view);
// Composes the cell of item and copies it to (x, y) of dc.
void PaintCell(HDC dc, int x, int y, int width, int height, const ViewState* state, FolderItem* item);
// Repaints the cell of the item with the 1-based index at once.
void RepaintItem(HWND view, int index);
// Marks that cell for the view's next WM_PAINT; safe from any thread, and
// never waits for the view's thread.
void InvalidateItem(HWND view, int index);

// highlighted: the item is the current one or under a drag.
void DrawCell(HDC dc, const RECT& cell, const Settings& s, PaintResources& paint, FolderItem* item,
              LPCITEMIDLIST folderPidl, int highlighted);
void DrawCellPicture(HDC dc, int x, int y, const Settings& s, PaintResources& paint, FolderItem* item,
                     LPCITEMIDLIST folderPidl, int highlighted);
// Copies bitmap into the box at (x, y): centred when it fits, else its
// top-left box-sized part.
void BlitCentered(HDC dc, int x, int y, int boxWidth, int boxHeight, HBITMAP bitmap);
void DrawBoxText(HDC dc, int x, int y, int side, const char* text, COLORREF colour, UINT format);
void DrawBoxText(HDC dc, int x, int y, int side, const WCHAR* text, COLORREF colour, UINT format);
