// Painting the file view, on its own thread: every cell is composed
// off-screen in the cell bitmap and copied in one BitBlt; its thumbnail is
// drawn under the thumbnail lock (folder/thumbnail_lock.h).
#pragma once

#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>

#include "settings/settings.h"
#include "view/view_state.h"

// What painting makes from the settings, owned by the painting code and
// used on the view's thread only.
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
// Deletes those five objects that exist; the system image list stays.
void FreePaintResources();

// WM_PAINT: only the cells that meet the update rectangle. The shell's
// icons of those cells are looked up first, outside the thumbnail lock;
// the cells are drawn under it.
void PaintView(HWND view);
// Composes the cell of item and copies it to (x, y) of dc (its icon looked
// up first).
void PaintCell(HDC dc, int x, int y, int width, int height, const ViewState* state, FolderItem* item);
// TIMER_ICONS fired: the cells that waited for thumbnails are painted
// again, asking for the icons still missing.
void EndIconWait(HWND view);
// Marks for the next WM_PAINT the visible cells whose thumbnails changed
// since they were drawn.
void InvalidateFreshThumbnails(HWND view);
// Repaints the cell of the item with the 1-based index at once.
void RepaintItem(HWND view, int index);
// Marks that cell for the view's next WM_PAINT.
void InvalidateItem(HWND view, int index);

// highlighted: the item is selected or under a drag; focused: it is the
// current item of a selection of several, and gets the focus mark.
void DrawCell(HDC dc, const RECT& cell, const Settings& s, PaintResources& paint, FolderItem* item, int highlighted,
              int focused = 0);
void DrawCellPicture(HDC dc, int x, int y, const Settings& s, PaintResources& paint, FolderItem* item, int highlighted);
// Copies bitmap into the box at (x, y): centred when it fits, else its
// top-left box-sized part.
void BlitCentered(HDC dc, int x, int y, int boxWidth, int boxHeight, HBITMAP bitmap);
void DrawBoxText(HDC dc, int x, int y, int side, const char* text, COLORREF colour, UINT format);
void DrawBoxText(HDC dc, int x, int y, int side, const WCHAR* text, COLORREF colour, UINT format);
