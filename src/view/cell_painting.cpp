#include "view/cell_painting.h"

#include <shlwapi.h>

#include <cstring>
#include <vector>

#include "folder/folder_listing.h"
#include "folder/thumbnail_lock.h"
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

void FreePaintResources() {
    PaintResources& paint = paintResources;
    delete_gdi_object(paint.cellBitmap);
    delete_gdi_object(paint.framePen);
    delete_gdi_object(paint.backgroundBrush);
    delete_gdi_object(paint.focusBrush);
    delete_gdi_object(paint.cellFont);
}

namespace {

// A cell whose thumbnail may come soon waits this long for it before its
// icon is asked for: the shell takes milliseconds over each icon, a
// decoder less over a thumbnail from the cache, and the icon would only be
// covered. A picture that takes longer shows its icon meanwhile.
constexpr UINT kIconWaitMs = 250;

enum class CellPicture { Thumbnail, Icon, Either };

// What the cell will show, asked without waiting: a paint must not wait for
// a decoder before its shell calls. While a decoder holds the lock, either.
CellPicture cell_picture_now(const FolderItem* item) {
    if (item_has_nothing_to_read(item)) return CellPicture::Icon;
    if (!thumbnail_lock_try_enter()) return CellPicture::Either;
    const CellPicture picture = item->thumbnail.bitmap ? CellPicture::Thumbnail
                                : item->not_a_picture  ? CellPicture::Icon
                                                       : CellPicture::Either;
    thumbnail_lock_leave();
    return picture;
}

// What the shell says of item (its shown name; its icon and, the first time,
// the shell's image list) is asked for before any drawing and outside the
// thumbnail lock: shell calls may let messages in. Each gives 0 when the
// items changed meanwhile.
int look_up_name(const ViewState* state, FolderItem* item) {
    if (!item->name_pending) return 1;
    const unsigned generation = state->itemsGeneration;
    item_name_fill(state->listing ? state->listing->folder : nullptr, item);
    return state->itemsGeneration == generation;
}

// Only for a cell with no thumbnail to show; one that may get a thumbnail
// soon waits for it while may_wait (*waited then says so).
int look_up_icon(const ViewState* state, FolderItem* item, bool may_wait = false, bool* waited = nullptr) {
    if (item->icon_index != -1) return 1;
    const CellPicture picture = cell_picture_now(item);
    if (picture == CellPicture::Thumbnail) return 1;
    if (picture == CellPicture::Either && may_wait) {
        *waited = true;
        return 1;
    }
    const unsigned generation = state->itemsGeneration;
    const LPCITEMIDLIST folderPidl = state->listing ? state->listing->pidl : nullptr;
    PaintResources& paint = paintResources;
    if (!paint.systemImageList) {
        // The large-icon list; its handle is the call's result.
        LPITEMIDLIST absolute = pidl_concat(folderPidl, item->pidl);
        if (absolute) {
            SHFILEINFOA info{};
            const auto list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(
                reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_PIDL));
            shell_free(absolute);
            if (!paint.systemImageList) paint.systemImageList = list;
        }
        if (state->itemsGeneration != generation) return 0;
    }
    const int index = shell_icon_index(folderPidl, item->pidl, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (state->itemsGeneration != generation) return 0;
    item->icon_index = index;
    return 1;
}

// Composes the cell of item off-screen and copies it to (x, y) of dc. No
// shell call: the icon was looked up before.
void compose_cell(HDC dc, int x, int y, int width, int height, const ViewState* state, FolderItem* item) {
    PaintResources& paint = paintResources;
    if (!paint.cellBitmap) return;
    MemoryDC memory(dc);
    SelectedObject cellBitmap(memory.get(), paint.cellBitmap);
    // Unmarked, the selection is the current item alone (view/view_selection.h).
    const int selected =
        state->selectionMarked ? (item->selection_marks & ITEM_SELECTED) != 0 : item == state->currentItem;
    const int highlighted = selected || item == state->dropHoverItem;
    // With a selection of its own the focus needs a mark to be told apart.
    const int focused = state->selectionMarked && item == state->currentItem;
    RECT cell{0, 0, width, height};
    {
        ThumbnailLock lock;
        DrawCell(memory.get(), cell, settings, paint, item, highlighted, focused);
        item->thumbnail_fresh = 0;
    }
    BitBlt(dc, x, y, width, height, memory.get(), 0, 0, SRCCOPY);
}

// The items of the cells from position first on that meet the client area.
std::vector<FolderItem*> visible_items(const ViewState* state, const Grid& grid, int first) {
    std::vector<FolderItem*> items;
    PtrNode* node = state->listing ? ptrlist_at(state->listing->items, first) : nullptr;
    for (int cells = grid.columns * (grid.rows + 1); node && cells > 0; node = node->next)
        if (node->data) {
            items.push_back(static_cast<FolderItem*>(node->data));
            --cells;
        }
    return items;
}

}  // namespace

void PaintView(HWND view) {
    ViewState* state = view_state_of(view);
    Grid grid{};
    PAINTSTRUCT paint;
    if (!state || !ComputeGrid(view, &grid)) {
        BeginPaint(view, &paint);
        EndPaint(view, &paint);
        return;
    }
    // The shell first: a call may let a change of the items in, after which
    // what was collected is not walked any further (the change repaints the
    // view). The names go before the icons, which the decoders may spare by
    // filling cells meanwhile.
    const std::vector<FolderItem*> seen = visible_items(state, grid, FirstVisibleIndex(view));
    bool unchanged = true;
    for (FolderItem* item : seen)
        if (!(unchanged = look_up_name(state, item))) break;
    // A cell waits for its thumbnail only while a run may make it, and
    // only until the wait's timer has fired once.
    const bool may_wait = !state->iconWaitOver && thumbs_running(state->worker);
    state->iconWaitOver = 0;
    bool waited = false;
    if (unchanged)
        for (FolderItem* item : seen)
            if (!look_up_icon(state, item, may_wait, &waited)) break;
    if (waited && !state->iconTimerSet) {
        state->iconTimerSet = SetTimer(view, TIMER_ICONS, kIconWaitMs, nullptr) != 0;
        // Without the timer nothing would end the wait: no wait.
        if (!state->iconTimerSet) {
            state->iconWaitOver = 1;
            InvalidateRect(view, nullptr, FALSE);
        }
    }
    const std::vector<FolderItem*> shown = visible_items(state, grid, FirstVisibleIndex(view));
    HDC dc = BeginPaint(view, &paint);
    const RECT& update = paint.rcPaint;
    int i = 0, j = 0;
    bool below = false;
    for (FolderItem* item : shown) {
        RECT cell{i * grid.cellWidth, j * grid.cellHeight, (i + 1) * grid.cellWidth, (j + 1) * grid.cellHeight};
        if (cell.top >= update.bottom) {
            below = true;
            break;
        }
        RECT common;
        if (IntersectRect(&common, &cell, &update))
            compose_cell(dc, cell.left, cell.top, grid.cellWidth, grid.cellHeight, state, item);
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
    if (!item || !look_up_name(state, item) || !look_up_icon(state, item)) return;
    compose_cell(dc, x, y, width, height, state, item);
}

void EndIconWait(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    state->iconTimerSet = 0;
    state->iconWaitOver = 1;
    InvalidateRect(view, nullptr, FALSE);
}

void InvalidateFreshThumbnails(HWND view) {
    ViewState* state = view_state_of(view);
    Grid grid{};
    if (!state || !ComputeGrid(view, &grid)) return;
    const int first = FirstVisibleIndex(view);
    std::vector<int> fresh;
    {
        ThumbnailLock lock;
        int index = first;
        for (FolderItem* item : visible_items(state, grid, first)) {
            if (item->thumbnail_fresh) fresh.push_back(index);
            ++index;
        }
    }
    for (int index : fresh) InvalidateItem(view, index);
}

void DrawCell(HDC dc, const RECT& cell, const Settings& s, PaintResources& paint, FolderItem* item, int highlighted,
              int focused) {
    SelectedObject pen(dc, paint.framePen);
    SelectedObject font(dc, paint.cellFont);
    SelectedObject brush(dc, highlighted ? paint.focusBrush : paint.backgroundBrush);
    SetBkColor(dc, highlighted ? s.ForcusColor : kWhite);
    // The white outline falls outside the cell; only the fill shows.
    Rectangle(dc, cell.left - 1, cell.top - 1, cell.right + 2, cell.bottom + 2);
    const COLORREF fill = highlighted ? s.ForcusColor : kWhite;
    // Captions in a colour that can be read on the fill: the configured one
    // where it can (view/cell_text.h).
    auto caption = [&](COLORREF wanted) { return highlighted ? COLORREF(legible_text_colour(wanted, fill)) : wanted; };
    if (focused) {
        // Two pixels inside the cell's edge, in the colour that stands out on its fill.
        HBRUSH mark = CreateSolidBrush(COLORREF(legible_text_colour(fill, fill)));
        if (mark) {
            for (int inset = 1; inset <= 2; ++inset) {
                RECT edge{cell.left + inset, cell.top + inset, cell.right - inset, cell.bottom - inset};
                FrameRect(dc, &edge, mark);
            }
            DeleteObject(mark);
        }
    }

    CellMetrics metrics{};
    if (!ComputeCellMetrics(s, paint.dpi, &metrics)) return;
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
        DrawBoxText(dc, left, top, side, text, caption(s.FileNameColor), 0);
    } else {
        // A name the code page cannot hold is drawn as it is, not as '?'.
        WCHAR text[MAX_PATH];
        std::memcpy(text, item->wide_name, sizeof text);
        text[MAX_PATH - 1] = 0;
        PathCompactPathW(dc, text, UINT(side));
        DrawBoxText(dc, left, top, side, text, caption(s.FileNameColor), 0);
    }

    DrawCellPicture(dc, left, top + f, s, paint, item, highlighted);

    char line[kCellTextSize];
    FormatSizeText(item->size_high, item->size_low, line);
    DrawBoxText(dc, left, top + f + metrics.boxHeight, side, line, caption(s.SizeColor), DT_RIGHT);
    if (item->thumbnail.width != 0 || item->thumbnail.height != 0) {
        FormatDimensionsText(item->thumbnail.width, item->thumbnail.height, line);
        DrawBoxText(dc, left, top + 2 * f + metrics.boxHeight, side, line, caption(s.PictColor), DT_RIGHT);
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

void DrawCellPicture(HDC dc, int x, int y, const Settings& s, PaintResources& paint, FolderItem* item, int highlighted) {
    if (item->thumbnail.bitmap) {
        CellMetrics metrics{};
        if (ComputeCellMetrics(s, paint.dpi, &metrics))
            BlitCentered(dc, x, y, metrics.boxWidth, metrics.boxHeight, item->thumbnail.bitmap);
        return;
    }
    // Looked up before the drawing began (look_up_icon).
    if (!paint.systemImageList || item->icon_index == -1) return;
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
    thumbs_set_idle(state->worker, 1);
    {
        WindowDC dc(view);
        PaintCell(dc.get(), cell.left, cell.top, grid.cellWidth, grid.cellHeight, state,
                  static_cast<FolderItem*>(node->data));
    }
    thumbs_set_idle(state->worker, 0);
}
