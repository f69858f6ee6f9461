#include "view/cell_painting.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cstring>

#include "folder/folder_listing.h"
#include "shell/item_id_list.h"
#include "shell/shell_names.h"
#include "view/cell_text.h"
#include "view/file_view.h"
#include "view/paint_lock.h"
#include "view/thumbnail_worker_stub.h"
#include "view/view_scroll.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

int font_height(const Settings& s) { return std::abs(s.TextLogFont.lfHeight); }

template <typename Handle>
void delete_object(Handle& handle) {
    if (handle) DeleteObject(handle);
    handle = nullptr;
}

}  // namespace

void BuildPaintResources(HWND window, Settings& s) {
    CellSize cell{};
    if (!ComputeCellSize(s, &cell)) return;
    PaintLock lock;
    FreePaintResources(s);
    HDC dc = GetDC(window);
    s.cellBitmap = CreateCompatibleBitmap(dc, cell.width, cell.height);
    s.framePen = CreatePen(PS_SOLID, 0, kWhite);
    s.backgroundBrush = CreateSolidBrush(kWhite);
    s.focusBrush = CreateSolidBrush(s.ForcusColor);
    s.cellFont = CreateFontIndirectA(&s.TextLogFont);
    ReleaseDC(window, dc);
}

void FreePaintResources(Settings& s) {
    PaintLock lock;
    delete_object(s.cellBitmap);
    delete_object(s.framePen);
    delete_object(s.backgroundBrush);
    delete_object(s.focusBrush);
    delete_object(s.cellFont);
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
    if (!settings.cellBitmap) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, settings.cellBitmap);
    settings.drawHighlighted = item == state->currentItem || item == state->dropHoverItem;
    RECT cell{0, 0, width, height};
    DrawCell(memory, cell, settings, item, state->listing ? state->listing->pidl : nullptr);
    BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void DrawCell(HDC dc, const RECT& cell, Settings& s, FolderItem* item, LPCITEMIDLIST folderPidl) {
    HGDIOBJ oldPen = SelectObject(dc, s.framePen);
    HGDIOBJ oldFont = SelectObject(dc, s.cellFont);
    HGDIOBJ oldBrush;
    if (s.drawHighlighted) {
        oldBrush = SelectObject(dc, s.focusBrush);
        SetBkColor(dc, s.ForcusColor);
    } else {
        oldBrush = SelectObject(dc, s.backgroundBrush);
        SetBkColor(dc, kWhite);
    }
    // The white outline falls outside the cell; only the fill shows.
    Rectangle(dc, cell.left - 1, cell.top - 1, cell.right + 2, cell.bottom + 2);

    int m = s.IconSpace / 2;
    int f = font_height(s);
    int left = cell.left + m;
    int top = cell.top + m;
    char text[MAX_PATH];
    std::memcpy(text, item->name, sizeof text);
    text[MAX_PATH - 1] = '\0';
    PathCompactPathA(dc, text, UINT(s.IconSizeX));
    DrawBoxText(dc, left, top, s.IconSizeX, text, s.FileNameColor, 0);

    DrawCellPicture(dc, left, top + f, s, item, folderPidl);

    char line[kCellTextSize];
    FormatSizeText(item->size_high, item->size_low, line);
    DrawBoxText(dc, left, top + f + s.IconSizeY, s.IconSizeX, line, s.SizeColor, DT_RIGHT);
    if (item->pict_width != 0 || item->pict_height != 0) {
        FormatDimensionsText(item->pict_width, item->pict_height, line);
        DrawBoxText(dc, left, top + 2 * f + s.IconSizeY, s.IconSizeX, line, s.PictColor, DT_RIGHT);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
}

void DrawBoxText(HDC dc, int x, int y, int side, const char* text, COLORREF colour, UINT format) {
    RECT box{x, y, x + side, y + side};
    SetTextColor(dc, colour);
    DrawTextA(dc, text, -1, &box, format);
}

void DrawCellPicture(HDC dc, int x, int y, Settings& s, FolderItem* item, LPCITEMIDLIST folderPidl) {
    if (item->thumbnail) {
        BlitCentered(dc, x, y, s.IconSizeX, s.IconSizeY, item->thumbnail);
        return;
    }
    if (!s.systemImageList) {
        // The large-icon list; its handle is the call's result.
        LPITEMIDLIST absolute = pidl_concat(folderPidl, item->pidl);
        if (absolute) {
            SHFILEINFOA info{};
            s.systemImageList = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(
                reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_PIDL));
            shell_free(absolute);
        }
        if (!s.systemImageList) return;
    }
    if (item->icon_index == -1)
        item->icon_index = shell_icon_index(folderPidl, item->pidl, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (item->icon_index == -1) return;
    UINT overlay = 0;
    if (item->attributes & SFGAO_LINK) overlay = 2;
    if (item->attributes & SFGAO_SHARE) overlay |= 1;
    UINT style = ILD_TRANSPARENT | INDEXTOOVERLAYMASK(overlay);
    if (item->attributes & SFGAO_GHOSTED) style |= ILD_BLEND25;
    if (s.drawHighlighted) style |= ILD_BLEND50;
    ImageList_Draw(s.systemImageList, item->icon_index, dc, x, y, style);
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
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void RepaintItem(HWND view, int index) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    Grid grid{};
    if (!ComputeGrid(view, &grid)) return;
    int x = 0, y = 0;
    grid_cell_origin(grid, view_top_row(view), index, &x, &y);
    RECT cell{x, y, x + grid.cellWidth, y + grid.cellHeight}, client, common;
    GetClientRect(view, &client);
    if (!IntersectRect(&common, &cell, &client)) return;
    PtrNode* node = ptrlist_at(state->listing->items, index);
    if (!node || !node->data) return;
    thumbs_set_idle(1);
    HDC dc = GetDC(view);
    PaintCell(dc, x, y, grid.cellWidth, grid.cellHeight, state, static_cast<FolderItem*>(node->data));
    ReleaseDC(view, dc);
    thumbs_set_idle(0);
}
