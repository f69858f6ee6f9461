#include "view/cell_painting.h"

#include <shlwapi.h>

#include <cstring>

#include "folder/folder_listing.h"
#include "folder/paint_lock.h"
#include "folder/thumbnail_worker.h"
#include "shell/item_id_list.h"
#include "shell/scoped_win32.h"
#include "shell/shell_names.h"
#include "view/cell_text.h"
#include "view/view_scroll.h"
#include "view/window_dpi.h"

PaintResources paintResources{};

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

void BuildPaintResources(HWND window, const Settings& s) {
    const int dpi = window_dpi(window);
    CellMetrics metrics{};
    if (!grid_cell_metrics(s.IconSizeX, s.IconSizeY, s.IconSpace, s.TextLogFont.lfHeight, dpi, &metrics)) return;
    PaintLock lock;
    FreePaintResources();
    PaintResources& paint = paintResources;
    paint.dpi = dpi;
    WindowDC dc(window);
    paint.cellBitmap = CreateCompatibleBitmap(dc.get(), metrics.cell.width, metrics.cell.height);
    paint.framePen = CreatePen(PS_SOLID, 0, kWhite);
    paint.backgroundBrush = CreateSolidBrush(kWhite);
    paint.focusBrush = CreateSolidBrush(s.ForcusColor);
    // The captions at the display's scale, as the cells are laid out.
    LOGFONTA font = s.TextLogFont;
    font.lfHeight = grid_scaled(font.lfHeight, dpi);
    font.lfWidth = grid_scaled(font.lfWidth, dpi);
    paint.cellFont = CreateFontIndirectA(&font);
}

int ViewDpi() { return paintResources.dpi ? paintResources.dpi : kLogicalDpi; }

void FreePaintResources() {
    PaintLock lock;
    PaintResources& paint = paintResources;
    delete_gdi_object(paint.cellBitmap);
    delete_gdi_object(paint.framePen);
    delete_gdi_object(paint.backgroundBrush);
    delete_gdi_object(paint.focusBrush);
    delete_gdi_object(paint.cellFont);
}

void PaintView(HWND view) {
    ViewState* state = view_state_of(view);
    Grid grid{};
    PAINTSTRUCT paint;
    if (!state || !ComputeGrid(view, &grid)) {
        BeginPaint(view, &paint);
        EndPaint(view, &paint);
        return;
    }
    PtrNode* node = state->listing ? ptrlist_at(state->listing->items, FirstVisibleIndex(view)) : nullptr;
    PaintLock lock;
    HDC dc = BeginPaint(view, &paint);
    const RECT& update = paint.rcPaint;
    int i = 0, j = 0;
    bool below = false;
    for (; node; node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        if (!item) continue;
        RECT cell{i * grid.cellWidth, j * grid.cellHeight, (i + 1) * grid.cellWidth, (j + 1) * grid.cellHeight};
        if (cell.top >= update.bottom) {
            below = true;
            break;
        }
        RECT common;
        if (IntersectRect(&common, &cell, &update))
            PaintCell(dc, cell.left, cell.top, grid.cellWidth, grid.cellHeight, state, item);
        if (++i == grid.columns) {
            i = 0;
            ++j;
        }
    }
    // White cells after the last item, down to the partial row at the bottom.
    if (!below) {
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        for (; j <= grid.rows; ++j, i = 0)
            for (; i < grid.columns; ++i) {
                RECT cell{i * grid.cellWidth, j * grid.cellHeight, (i + 1) * grid.cellWidth,
                          (j + 1) * grid.cellHeight};
                RECT common;
                if (IntersectRect(&common, &cell, &update)) FillRect(dc, &cell, white);
            }
    }
    EndPaint(view, &paint);
}

void PaintCell(HDC dc, int x, int y, int width, int height, const ViewState* state, FolderItem* item) {
    if (!item) return;
    PaintLock lock;
    PaintResources& paint = paintResources;
    if (!paint.cellBitmap) return;
    MemoryDC memory(dc);
    SelectedObject cellBitmap(memory.get(), paint.cellBitmap);
    int highlighted = item == state->currentItem || item == state->dropHoverItem;
    RECT cell{0, 0, width, height};
    DrawCell(memory.get(), cell, settings, paint, item, state->listing ? state->listing->pidl : nullptr, highlighted);
    BitBlt(dc, x, y, width, height, memory.get(), 0, 0, SRCCOPY);
}

void DrawCell(HDC dc, const RECT& cell, const Settings& s, PaintResources& paint, FolderItem* item,
              LPCITEMIDLIST folderPidl, int highlighted) {
    SelectedObject pen(dc, paint.framePen);
    SelectedObject font(dc, paint.cellFont);
    SelectedObject brush(dc, highlighted ? paint.focusBrush : paint.backgroundBrush);
    SetBkColor(dc, highlighted ? s.ForcusColor : kWhite);
    // The white outline falls outside the cell; only the fill shows.
    Rectangle(dc, cell.left - 1, cell.top - 1, cell.right + 2, cell.bottom + 2);

    CellMetrics metrics{};
    if (!ComputeCellMetrics(s, &metrics)) return;
    const int side = metrics.boxWidth;
    int m = metrics.space / 2;
    int f = metrics.textHeight;
    int left = cell.left + m;
    int top = cell.top + m;
    if (item->name_exact) {
        char text[MAX_PATH];
        std::memcpy(text, item->name, sizeof text);
        text[MAX_PATH - 1] = '\0';
        PathCompactPathA(dc, text, UINT(side));
        DrawBoxText(dc, left, top, side, text, s.FileNameColor, 0);
    } else {
        // A name the code page cannot hold is drawn as it is, not as '?'.
        WCHAR text[MAX_PATH];
        std::memcpy(text, item->wide_name, sizeof text);
        text[MAX_PATH - 1] = 0;
        PathCompactPathW(dc, text, UINT(side));
        DrawBoxText(dc, left, top, side, text, s.FileNameColor, 0);
    }

    DrawCellPicture(dc, left, top + f, s, paint, item, folderPidl, highlighted);

    char line[kCellTextSize];
    FormatSizeText(item->size_high, item->size_low, line);
    DrawBoxText(dc, left, top + f + metrics.boxHeight, side, line, s.SizeColor, DT_RIGHT);
    if (item->thumbnail.width != 0 || item->thumbnail.height != 0) {
        FormatDimensionsText(item->thumbnail.width, item->thumbnail.height, line);
        DrawBoxText(dc, left, top + 2 * f + metrics.boxHeight, side, line, s.PictColor, DT_RIGHT);
    }
}

void DrawBoxText(HDC dc, int x, int y, int side, const char* text, COLORREF colour, UINT format) {
    RECT box{x, y, x + side, y + side};
    SetTextColor(dc, colour);
    DrawTextA(dc, text, -1, &box, format);
}

void DrawBoxText(HDC dc, int x, int y, int side, const WCHAR* text, COLORREF colour, UINT format) {
    RECT box{x, y, x + side, y + side};
    SetTextColor(dc, colour);
    DrawTextW(dc, text, -1, &box, format);
}

void DrawCellPicture(HDC dc, int x, int y, const Settings& s, PaintResources& paint, FolderItem* item,
                     LPCITEMIDLIST folderPidl, int highlighted) {
    if (item->thumbnail.bitmap) {
        CellMetrics metrics{};
        if (ComputeCellMetrics(s, &metrics))
            BlitCentered(dc, x, y, metrics.boxWidth, metrics.boxHeight, item->thumbnail.bitmap);
        return;
    }
    if (!paint.systemImageList) {
        // The large-icon list; its handle is the call's result.
        LPITEMIDLIST absolute = pidl_concat(folderPidl, item->pidl);
        if (absolute) {
            SHFILEINFOA info{};
            paint.systemImageList = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(
                reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_PIDL));
            shell_free(absolute);
        }
        if (!paint.systemImageList) return;
    }
    if (item->icon_index == -1)
        item->icon_index = shell_icon_index(folderPidl, item->pidl, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (item->icon_index == -1) return;
    UINT overlay = 0;
    if (item->attributes & SFGAO_LINK) overlay = 2;
    if (item->attributes & SFGAO_SHARE) overlay |= 1;
    UINT style = ILD_TRANSPARENT | INDEXTOOVERLAYMASK(overlay);
    if (item->attributes & SFGAO_GHOSTED) style |= ILD_BLEND25;
    if (highlighted) style |= ILD_BLEND50;
    ImageList_Draw(paint.systemImageList, item->icon_index, dc, x, y, style);
}

void BlitCentered(HDC dc, int x, int y, int boxWidth, int boxHeight, HBITMAP bitmap) {
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info)) return;
    int width = boxWidth, height = boxHeight;
    if (info.bmWidth <= boxWidth && info.bmHeight <= boxHeight) {
        x += (boxWidth - info.bmWidth) / 2;
        y += (boxHeight - info.bmHeight) / 2;
        width = info.bmWidth;
        height = info.bmHeight;
    }
    MemoryDC memory(dc);
    SelectedObject selected(memory.get(), bitmap);
    BitBlt(dc, x, y, width, height, memory.get(), 0, 0, SRCCOPY);
}

namespace {

// The cell of index on the view's client area; 0 when it is not on it.
int visible_cell(HWND view, int index, RECT* cell, Grid* grid) {
    if (!ComputeGrid(view, grid)) return 0;
    int x = 0, y = 0;
    grid_cell_origin(*grid, view_top_row(view), index, &x, &y);
    *cell = RECT{x, y, x + grid->cellWidth, y + grid->cellHeight};
    RECT client, common;
    GetClientRect(view, &client);
    return IntersectRect(&common, cell, &client);
}

}  // namespace

void InvalidateItem(HWND view, int index) {
    RECT cell{};
    Grid grid{};
    if (view_state_of(view) && visible_cell(view, index, &cell, &grid)) InvalidateRect(view, &cell, FALSE);
}

void RepaintItem(HWND view, int index) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    RECT cell{};
    Grid grid{};
    if (!visible_cell(view, index, &cell, &grid)) return;
    PtrNode* node = ptrlist_at(state->listing->items, index);
    if (!node || !node->data) return;
    thumbs_set_idle(1);
    {
        WindowDC dc(view);
        PaintCell(dc.get(), cell.left, cell.top, grid.cellWidth, grid.cellHeight, state,
                  static_cast<FolderItem*>(node->data));
    }
    thumbs_set_idle(0);
}
