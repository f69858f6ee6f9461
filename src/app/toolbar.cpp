/*
 * Builds the main window's rebar and its adjustable toolbar, and keeps the toolbar's buttons in
 * step with a layout string. Each kind's place in kButtonKinds is its layout index. add_all_images
 * adds four image sources and turns the kinds into buttonTable with real image indices, so it must
 * run before a layout is applied. lastApplied holds the layout most recently applied or read:
 * RemakeMainToolbar reads it, rebuilds the toolbar at the new image size and applies it again, and
 * the customise dialog's reset reapplies it. HandleToolbarNotify answers drop-down, customise and
 * tooltip notifications.
 */
#include "app/toolbar.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "app/frame.h"
#include "app/resource_ids.h"
#include "settings/toolbar_layout.h"
#include "shell/scoped_win32.h"
#include "shell/special_folder_icon.h"
#include "view/command_ids.h"
#include "view/window_dpi.h"

namespace {

// Picks which entry of add_all_images' start array offsets a kind's image; kImageSources sizes
// that array, and kNoImages marks the separator.
enum ImageSource { kNoImages, kViewImages, kOwnImages, kHistoryImages, kStandardImages, kImageSources };

struct ButtonKind {
    ImageSource source;
    int image;  // within its source bitmap
    int command;
    BYTE style;
};

// The seventeen button kinds; a layout string stores their indices.
constexpr ButtonKind kButtonKinds[kToolbarKinds] = {
    {kNoImages, 0, 0, TBSTYLE_SEP},
    {kOwnImages, 6, IDM_CHOOSE_FOLDER, TBSTYLE_BUTTON},
    {kOwnImages, 0, IDM_GO_DESKTOP, TBSTYLE_BUTTON},
    {kOwnImages, 3, IDM_GO_MYCOMPUTER, TBSTYLE_BUTTON},
    {kOwnImages, 4, IDM_ICON_LARGER, TBSTYLE_DROPDOWN},
    {kOwnImages, 5, IDM_ICON_SMALLER, TBSTYLE_BUTTON},
    {kOwnImages, 7, IDM_SETTINGS, TBSTYLE_BUTTON},
    {kOwnImages, 8, IDM_ABOUT, TBSTYLE_BUTTON},
    {kViewImages, VIEW_PARENTFOLDER, IDM_GO_UP, TBSTYLE_BUTTON},
    {kHistoryImages, HIST_FAVORITES, IDM_GO_PERSONAL, TBSTYLE_BUTTON},
    {kViewImages, VIEW_LIST, IDM_SORT_BUTTON, TBSTYLE_DROPDOWN},
    {kStandardImages, STD_HELP, IDM_HELP, TBSTYLE_BUTTON},
    {kStandardImages, STD_CUT, IDM_CUT, TBSTYLE_BUTTON},
    {kStandardImages, STD_COPY, IDM_COPY, TBSTYLE_BUTTON},
    {kStandardImages, STD_PASTE, IDM_PASTE, TBSTYLE_BUTTON},
    {kStandardImages, STD_DELETE, IDM_DELETE, TBSTYLE_BUTTON},
    {kStandardImages, STD_PROPERTIES, IDM_PROPERTIES, TBSTYLE_BUTTON},
};

// The table as the toolbar takes it, with toolbar image indices. Made from
// the fixed kinds each time a toolbar gets its images, so a second toolbar
// (the tests make one per main window) never shifts them twice.
TBBUTTON buttonTable[kToolbarKinds];
// The layout most recently applied or read: the customise dialog's reset.
char lastApplied[kToolbarLayoutMax + 1];
// Lent to the customise dialog when it brings no text buffer of its own.
char buttonText[512];
// The Unicode counterpart of buttonText for TBN_GETBUTTONINFOW; both hold the 512 characters that
// OnGetButtonInfo declares.
wchar_t buttonTextWide[512];
// The own bitmap with the folder icons painted in; the toolbar refers to it.
HBITMAP ownBitmap;

// Falls back to the executable's own module while frame.instance is null, so resources still load.
HINSTANCE instance() { return frame.instance ? frame.instance : GetModuleHandleA(nullptr); }

// The images' side on the display window is on: from 150 % on, the common
// controls' large set, so that the buttons grow with the display.
constexpr int kSmallSide = 16;
constexpr int kLargeSide = 24;
// The own bitmap's slot count; kButtonKinds uses its images 0 to 8.
constexpr int kOwnSlots = 9;
// 144 is 150 % of the standard 96 DPI, so 120 DPI still gets 16-pixel images and 144 gets 24.
int image_side(HWND window) { return window_dpi(window) >= 144 ? kLargeSide : kSmallSide; }

// The side of the images the toolbar has; 0 when it has none.
int shown_side(HWND toolbar) {
    // The image list's icon width stands for the side; RemakeMainToolbar compares it with
    // image_side to decide on a rebuild.
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
    int width = 0, height = 0;
    return images && ImageList_GetIconSize(images, &width, &height) ? width : 0;
}

void init_common_controls() {
    InitCommonControls();
    // InitCommonControlsEx is looked up at run time, so a library without it keeps the plain
    // registration above; either failure returns quietly. It registers the bar classes and the
    // cool classes the rebar needs.
    HMODULE library = LoadLibraryA("comctl32.dll");
    if (!library) return;
    using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    FARPROC entry = GetProcAddress(library, "InitCommonControlsEx");
    if (entry) {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
        reinterpret_cast<InitEx>(reinterpret_cast<void*>(entry))(&classes);
    }
    FreeLibrary(library);
}

// The slots of the own bitmap, drawn at 16 pixels, smoothly scaled to side;
// the 16-pixel bitmap itself when that is the side.
HBITMAP own_slots(HBITMAP small, int side) {
    // When no scaling is needed, the caller's bitmap itself comes back and is not deleted.
    if (side == kSmallSide) return small;
    HDC screen = GetDC(nullptr);
    HBITMAP large = screen ? CreateCompatibleBitmap(screen, kOwnSlots * side, side) : nullptr;
    if (screen) ReleaseDC(nullptr, screen);
    if (large) {
        // These objects are destroyed at the block's closing brace, before small is deleted below.
        MemoryDC from(nullptr), to(nullptr);
        SelectedObject fromBitmap(from.get(), small), toBitmap(to.get(), large);
        // HALFTONE averages source pixels for smooth scaling, and the brush origin has to be set
        // after choosing that mode.
        SetStretchBltMode(to.get(), HALFTONE);
        SetBrushOrgEx(to.get(), 0, 0, nullptr);
        StretchBlt(to.get(), 0, 0, kOwnSlots * side, side, from.get(), 0, 0, kOwnSlots * kSmallSide, kSmallSide,
                   SRCCOPY);
    }
    // Also reached when large could not be made: small is deleted and null is returned.
    DeleteObject(small);
    return large;
}

// The own bitmap of side-pixel slots with the system's current desktop and
// My Computer icons in slots 0 and 3; the bitmap's greys are mapped to the
// button colours.
HBITMAP make_own_bitmap(int side) {
    HBITMAP small = CreateMappedBitmap(instance(), IDB_TOOLBAR, 0, nullptr, 0);
    HBITMAP bitmap = small ? own_slots(small, side) : nullptr;
    if (!bitmap) return nullptr;
    MemoryDC dc(nullptr);
    // Without a memory DC the bitmap is still returned, only without the folder icons.
    if (dc.get()) {
        SelectedObject selected(dc.get(), bitmap);
        draw_special_folder_icon(dc.get(), 0, 0, side, CSIDL_DESKTOP);
        // Slots 0 and 3 are the images of the desktop and My Computer kinds in kButtonKinds.
        draw_special_folder_icon(dc.get(), 3 * side, 0, side, CSIDL_DRIVES);
    }
    return bitmap;
}

int add_images(HWND toolbar, HINSTANCE from, UINT_PTR id, int count) {
    TBADDBITMAP images{from, id};
    // TB_ADDBITMAP gives the index of the first added image, or -1 on failure, which is taken as
    // 0.
    LRESULT start = SendMessageA(toolbar, TB_ADDBITMAP, WPARAM(count), reinterpret_cast<LPARAM>(&images));
    return start < 0 ? 0 : int(start);
}

void add_all_images(HWND toolbar, int side) {
    const bool large = side == kLargeSide;
    int start[kImageSources] = {};
    // Each source's first index depends on what was added before it, so the order of these calls
    // fixes the offsets in start.
    start[kViewImages] = add_images(toolbar, HINST_COMMCTRL, large ? IDB_VIEW_LARGE_COLOR : IDB_VIEW_SMALL_COLOR, 2);
    HBITMAP bitmap = make_own_bitmap(side);
    start[kOwnImages] = add_images(toolbar, nullptr, reinterpret_cast<UINT_PTR>(bitmap), kOwnSlots);
    start[kHistoryImages] = add_images(toolbar, HINST_COMMCTRL, large ? IDB_HIST_LARGE_COLOR : IDB_HIST_SMALL_COLOR, 1);
    start[kStandardImages] = add_images(toolbar, HINST_COMMCTRL, large ? IDB_STD_LARGE_COLOR : IDB_STD_SMALL_COLOR, 6);
    // The previous toolbar's bitmap goes once a new one has its own.
    if (ownBitmap) DeleteObject(ownBitmap);
    ownBitmap = bitmap;
    for (int k = 0; k < kToolbarKinds; ++k) {
        const ButtonKind& kind = kButtonKinds[k];
        TBBUTTON button{};
        // Example: if the own images start at s, the settings kind's image is s + 7; separators
        // take 0.
        button.iBitmap = kind.source == kNoImages ? 0 : start[kind.source] + kind.image;
        button.idCommand = kind.command;
        // Separators get no state; every other kind starts enabled.
        button.fsState = kind.style & TBSTYLE_SEP ? 0 : TBSTATE_ENABLED;
        button.fsStyle = kind.style;
        buttonTable[k] = button;
    }
}

int window_width(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.right - rect.left;
}

int window_height(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.bottom - rect.top;
}

LRESULT OnDropDown(NMTOOLBARA* info) {
    HWND toolbar = info->hdr.hwndFrom;
    // Only the two TBSTYLE_DROPDOWN kinds have menus; any other item gets 0 and nothing shows.
    int menuId = info->iItem == IDM_ICON_LARGER ? IDR_ICON_SIZE_MENU : info->iItem == IDM_SORT_BUTTON ? IDR_SORT_MENU : 0;
    if (!menuId) return 0;
    RECT button{};
    SendMessageA(toolbar, TB_GETRECT, WPARAM(info->iItem), reinterpret_cast<LPARAM>(&button));
    // The RECT is taken as two POINTs, its corners, and converted to screen coordinates for the
    // menu.
    MapWindowPoints(toolbar, HWND_DESKTOP, reinterpret_cast<POINT*>(&button), 2);
    HMENU menu = LoadMenuA(instance(), MAKEINTRESOURCEA(menuId));
    if (!menu) return 0;
    if (HMENU popup = GetSubMenu(menu, 0)) {
        // The button is the exclude rectangle, so the menu opens below it and, when short of room,
        // moves vertically rather than covering it.
        TPMPARAMS params{sizeof params, button};
        // The toolbar owns the menu, so the chosen command reaches it as WM_COMMAND; the call
        // returns only once the menu closes, which is why the menu can then be destroyed.
        TrackPopupMenuEx(popup, TPM_VERTICAL, button.left, button.bottom, toolbar, &params);
    }
    DestroyMenu(menu);
    return 0;
}

// The customise dialog asks for the kinds one by one until it gets 0.
template <typename Info, typename Char>
LRESULT OnGetButtonInfo(Info* info, Char* fallback) {
    // An index past the last kind returns 0, which ends the dialog's enumeration.
    if (info->iItem < 0 || info->iItem >= kToolbarKinds) return 0;
    info->tbButton = buttonTable[info->iItem];
    int command = info->tbButton.idCommand;
    // The state of a button with that command already on the toolbar replaces the table's default;
    // TB_GETSTATE gives -1 when there is none.
    LRESULT state = SendMessageA(info->hdr.hwndFrom, TB_GETSTATE, WPARAM(command), 0);
    if (state != -1) info->tbButton.fsState = BYTE(state & 0xFF);
    if (!info->pszText) {
        info->pszText = fallback;
        info->cchText = 512;
    }
    if (info->cchText > 0) {
        // Cleared first, so a command with no string-table entry, such as the separator's 0, shows
        // empty text.
        info->pszText[0] = 0;
        if constexpr (sizeof(Char) == 1) LoadStringA(instance(), UINT(command), info->pszText, info->cchText);
        else LoadStringW(instance(), UINT(command), info->pszText, info->cchText);
    }
    return 1;
}

}  // namespace

HWND CreateMainRebar(HWND mainWindow) {
    init_common_controls();
    HWND rebar = CreateWindowExA(WS_EX_TOOLWINDOW, REBARCLASSNAMEA, nullptr,
                                 WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | RBS_BANDBORDERS |
                                     RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                                 0, 0, 0, 0, mainWindow, reinterpret_cast<HMENU>(INT_PTR(kRebarId)), instance(),
                                 nullptr);
    if (!rebar) return nullptr;
    REBARINFO info{};
    info.cbSize = sizeof info;
    // An empty REBARINFO gives the rebar no image list.
    SendMessageA(rebar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info));
    ShowWindow(rebar, SW_SHOW);
    RECT client{};
    GetClientRect(mainWindow, &client);
    // With CCS_NOPARENTALIGN the rebar does not place itself, so this sets its first position: the
    // parent's client width and a provisional height.
    SetWindowPos(rebar, nullptr, 0, 0, client.right, 16, SWP_NOZORDER);
    return rebar;
}

HWND CreateMainToolbar(HWND parent) {
    init_common_controls();
    const int side = image_side(parent);
    // Created with no buttons and no bitmap, only the side-by-side image size; images come from
    // add_all_images below and buttons from ApplyToolbarLayout.
    HWND toolbar = CreateToolbarEx(parent, WS_CHILD | WS_VISIBLE | TBSTYLE_ALTDRAG | CCS_ADJUSTABLE, kToolbarId, 0,
                                   nullptr, 0, nullptr, 0, 0, 0, side, side, sizeof(TBBUTTON));
    if (!toolbar) return nullptr;
    SetWindowLongPtrA(toolbar, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    SendDlgItemMessageA(parent, kToolbarId, TB_AUTOSIZE, 0, 0);
    // Draws the arrow beside TBSTYLE_DROPDOWN buttons, apart from the button itself.
    SendMessageA(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    LONG_PTR style = GetWindowLongPtrA(toolbar, GWL_STYLE);
    // The style bits added after creation take effect through the repaint below; CCS_NORESIZE
    // keeps the size set at the end.
    SetWindowLongPtrA(toolbar, GWL_STYLE,
                      style | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_ADJUSTABLE | CCS_NORESIZE |
                          CCS_TOP);
    InvalidateRect(toolbar, nullptr, TRUE);
    // Also rebuilds buttonTable, so layouts applied from here on use this toolbar's image indices.
    add_all_images(toolbar, side);
    RECT client{};
    GetClientRect(parent, &client);
    // The height is the image side plus 10 pixels: 26 for 16-pixel images, 34 for 24.
    SetWindowPos(toolbar, nullptr, 0, 0, client.right, side + 10, SWP_NOZORDER);
    return toolbar;
}

HWND RemakeMainToolbar(HWND toolbar) {
    HWND parent = GetParent(toolbar);
    // Rebuilt only when the display has crossed the 150 % line; otherwise the same toolbar comes
    // back.
    if (!parent || shown_side(toolbar) == image_side(parent)) return toolbar;
    // Saves the current buttons into lastApplied before the toolbar is destroyed.
    ReadToolbarLayout(toolbar);
    const bool inRebar = GetDlgCtrlID(parent) == kRebarId;
    // The band is found by its id, kToolbarId, which InsertToolbarBand gives it.
    if (inRebar) SendMessageA(parent, RB_DELETEBAND, WPARAM(SendMessageA(parent, RB_IDTOINDEX, kToolbarId, 0)), 0);
    DestroyWindow(toolbar);
    HWND fresh = CreateMainToolbar(parent);
    // The old toolbar is already gone, so the caller gets null and there is no toolbar.
    if (!fresh) return nullptr;
    if (inRebar) InsertToolbarBand(parent, fresh);
    // lastApplied is passed as itself, so ApplyToolbarLayout reads it without copying.
    ApplyToolbarLayout(fresh, lastApplied);
    return fresh;
}

void InsertToolbarBand(HWND rebar, HWND toolbar) {
    REBARBANDINFOA band{};
    band.cbSize = REBARBANDINFOA_V6_SIZE;
    band.fMask = RBBIM_STYLE | RBBIM_COLORS | RBBIM_TEXT | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE |
                 RBBIM_BACKGROUND | RBBIM_ID;
    band.fStyle = RBBS_FIXEDBMP;
    band.clrFore = 0;
    band.clrBack = GetSysColor(COLOR_BTNFACE);
    band.hwndChild = toolbar;
    // At least the image side plus 6 pixels wide and the toolbar's whole window height; its ideal
    // width is the toolbar's current outer width.
    band.cxMinChild = UINT(shown_side(toolbar) + 6);
    band.cyMinChild = UINT(window_height(toolbar));
    band.cx = UINT(window_width(toolbar));
    band.wID = kToolbarId;
    // Sent through the rebar's parent to its child kRebarId; -1 appends the band at the end.
    SendDlgItemMessageA(GetParent(rebar), kRebarId, RB_INSERTBANDA, WPARAM(-1), reinterpret_cast<LPARAM>(&band));
}

void ApplyToolbarLayout(HWND toolbar, const char* layout) {
    // Null or empty leaves both the toolbar and lastApplied unchanged.
    if (!layout || !*layout) return;
    // The reset applies the kept layout itself.
    if (layout != lastApplied) {
        // strncpy onto itself would be undefined, hence the pointer check; longer layouts are cut
        // at kToolbarLayoutMax characters.
        std::strncpy(lastApplied, layout, kToolbarLayoutMax);
        lastApplied[kToolbarLayoutMax] = '\0';
    }
    LRESULT count = SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0);
    // Deleting index 0 count times empties the toolbar.
    for (LRESULT i = 0; i < count; ++i) SendMessageA(toolbar, TB_DELETEBUTTON, 0, 0);
    int indices[kToolbarLayoutMaxButtons];
    // Parsed from the kept copy into at most kToolbarLayoutMaxButtons indices, each added through
    // its buttonTable entry.
    int listed = toolbar_layout_parse(lastApplied, indices, kToolbarLayoutMaxButtons);
    for (int i = 0; i < listed; ++i)
        SendMessageA(toolbar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&buttonTable[indices[i]]));
}

const char* ReadToolbarLayout(HWND toolbar) {
    int indices[kToolbarLayoutMaxButtons];
    int listed = 0;
    LRESULT count = SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0);
    // Stops once the index array is full; a button that cannot be read is skipped.
    for (LRESULT i = 0; i < count && listed < kToolbarLayoutMaxButtons; ++i) {
        TBBUTTON button{};
        if (!SendMessageA(toolbar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button))) continue;
        // A button is stored as the kind whose command matches it; one that matches no kind is
        // left out of the layout.
        for (int k = kToolbarKinds - 1; k >= 0; --k) {
            if (buttonTable[k].idCommand == button.idCommand) {
                indices[listed++] = k;
                break;
            }
        }
    }
    // Overwrites lastApplied, so the returned text can change on the next apply or read.
    toolbar_layout_format(indices, listed, lastApplied, sizeof lastApplied);
    return lastApplied;
}

LRESULT HandleToolbarNotify(HWND toolbar, NMHDR* header) {
    if (!header) return 0;
    switch (header->code) {
    case TBN_DROPDOWN:
        return OnDropDown(reinterpret_cast<NMTOOLBARA*>(header));
    case TBN_RESET:
        // Goes back to the layout kept at the last apply or read.
        if (toolbar) ApplyToolbarLayout(toolbar, lastApplied);
        return 0;
    case TBN_GETBUTTONINFOA:
        return OnGetButtonInfo(reinterpret_cast<NMTOOLBARA*>(header), buttonText);
    // A common-controls library that talks Unicode to the rebar asks so.
    case TBN_GETBUTTONINFOW:
        return OnGetButtonInfo(reinterpret_cast<NMTOOLBARW*>(header), buttonTextWide);
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
        // Allows every insertion and deletion in the customise dialog.
        return 1;
    case TTN_NEEDTEXTA: {
        auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
        tip->hinst = instance();
        // With hinst set, lpszText is a resource id: the string whose number is the button's
        // command.
        tip->lpszText = MAKEINTRESOURCEA(LOWORD(header->idFrom));
        return 0;
    }
    case TTN_NEEDTEXTW: {
        auto* tip = reinterpret_cast<TOOLTIPTEXTW*>(header);
        tip->hinst = instance();
        tip->lpszText = MAKEINTRESOURCEW(LOWORD(header->idFrom));
        return 0;
    }
    }
    return 0;
}
