/*
 * Runs the settings property sheet on a SettingsSheet that settings_dialog_run fills with a copy
 * of the global settings. settings_sheet_show passes that one pointer to both pages, and each page
 * keeps it in DWLP_USER. The pages edit working: colours and font change at once, while the
 * switches and the plug-in folder change only on PSN_APPLY, which also sets applied. The colour
 * buttons are owner-drawn swatches of working's colours.
 */
#include "settings/settings_dialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstring>

#include "settings/settings_resources.h"
#include "shell/folder_choice.h"
#include "shell/code_page_text.h"
#include "shell/item_id_list.h"
#include "shell/module_dir.h"
#include "shell/shell_names.h"
#include "shell/shell_resources.h"

int (*settings_hosts_missing)() = nullptr;

namespace {

// Where the Susie viewer records its plug-in folder (value "Path").
constexpr char kSusieKey[] = "Software\\Takechin\\Susie\\Plug-in";

// Kept for the rest of the run (not saved): white, then 16 darker each.
COLORREF customColors[16] = {
    RGB(255, 255, 255), RGB(239, 239, 239), RGB(223, 223, 223), RGB(207, 207, 207),
    RGB(191, 191, 191), RGB(175, 175, 175), RGB(159, 159, 159), RGB(143, 143, 143),
    RGB(127, 127, 127), RGB(111, 111, 111), RGB(95, 95, 95),    RGB(79, 79, 79),
    RGB(63, 63, 63),    RGB(47, 47, 47),    RGB(31, 31, 31),    RGB(15, 15, 15),
};

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

// The sheet a page belongs to, kept in the page from its WM_INITDIALOG.
SettingsSheet* sheet_of(HWND page) { return reinterpret_cast<SettingsSheet*>(GetWindowLongPtrA(page, DWLP_USER)); }

// On a page's WM_INITDIALOG, lparam is its PROPSHEETPAGEA, whose lParam holds the sheet. Messages
// that arrive before it find no sheet and get default handling.
SettingsSheet* keep_sheet(HWND page, LPARAM lparam) {
    auto* sheet = reinterpret_cast<SettingsSheet*>(reinterpret_cast<const PROPSHEETPAGEA*>(lparam)->lParam);
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet));
    return sheet;
}

// Only the display page maps ids this way; the Susie page reuses 1001 and 1002 for its registry
// button and folder edit. Any other id gives null.
COLORREF* bound_color(Settings& working, int id) {
    switch (id) {
    case IDC_FILENAME_COLOR:
        return &working.FileNameColor;
    case IDC_SIZE_COLOR:
        return &working.SizeColor;
    case IDC_PICT_COLOR:
        return &working.PictColor;
    case IDC_FOCUS_COLOR:
        return &working.ForcusColor;
    }
    return nullptr;
}

void enable_susie_folder(HWND page) {
    BOOL on = IsDlgButtonChecked(page, IDC_SUSIE_USE) == BST_CHECKED;
    EnableWindow(GetDlgItem(page, IDC_SUSIE_DIR), on);
    EnableWindow(GetDlgItem(page, IDC_SUSIE_FROM_REGISTRY), on);
    EnableWindow(GetDlgItem(page, IDC_SUSIE_BROWSE), on);
}

// "korvane-plugins.exe を起動できないため、プラグインは使われません。" and
// the same of korvane-plugins32.exe (32-bit plug-ins) and of both.
constexpr char own_host_missing[] =
    "korvane-plugins.exe \x82\xf0\x8b\x4e\x93\xae\x82\xc5\x82\xab\x82\xc8\x82\xa2\x82\xbd\x82"
    "\xdf\x81\x41\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93\x82\xcd\x8e\x67\x82\xed\x82\xea\x82"
    "\xdc\x82\xb9\x82\xf1\x81\x42";
constexpr char host32_missing[] =
    "korvane-plugins32.exe \x82\xf0\x8b\x4e\x93\xae\x82\xc5\x82\xab\x82\xc8\x82\xa2\x82\xbd\x82"
    "\xdf\x81\x41" "32\x83\x72\x83\x62\x83\x67\x82\xcc\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93"
    "\x82\xcd\x8e\x67\x82\xed\x82\xea\x82\xdc\x82\xb9\x82\xf1\x81\x42";
constexpr char both_hosts_missing[] =
    "korvane-plugins.exe \x82\xc6 korvane-plugins32.exe \x82\xf0\x8b\x4e\x93\xae\x82\xc5\x82"
    "\xab\x82\xc8\x82\xa2\x82\xbd\x82\xdf\x81\x41\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93\x82"
    "\xcd\x8e\x67\x82\xed\x82\xea\x82\xdc\x82\xb9\x82\xf1\x81\x42";

// Below the folder's buttons, in the page's font; a line only when a host
// cannot be started.
void show_missing_hosts(HWND page) {
    // 1 and 2 pick the single-host lines; any other non-zero count picks the line naming both.
    const int missing = settings_hosts_missing ? settings_hosts_missing() : 0;
    if (!missing) return;
    const char* text = missing == 1   ? own_host_missing
                       : missing == 2 ? host32_missing
                                      : both_hosts_missing;
    // These are dialog units, which MapDialogRect turns into pixels: 173 by 16 units, since right
    // and bottom are edges.
    RECT place = {7, 77, 180, 93};
    MapDialogRect(page, &place);
    HWND line = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, page,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(settings_hosts_message_id)), instance(),
                                nullptr);
    if (line) SendMessageA(line, WM_SETFONT, SendMessageA(page, WM_GETFONT, 0, 0), FALSE);
}

// The value goes straight into working.susie.Dir and the edit box; on failure both stay as they
// were. OK reads the edit box back, so its text is what is kept.
void take_from_registry(HWND page, Settings& working) {
    if (susie_folder_from_registry(working.susie.Dir, sizeof working.susie.Dir)) {
        SetDlgItemTextA(page, IDC_SUSIE_DIR, working.susie.Dir);
        return;
    }
    char text[512] = "", caption[512] = "";
    LoadStringA(instance(), IDS_SUSIE_DIR_FAILED, text, sizeof text);
    LoadStringA(instance(), IDS_ERROR, caption, sizeof caption);
    MessageBoxA(page, text, caption, MB_ICONERROR);
}

// The tree starts at Korvane's own folder, whatever the edit box holds.
void browse_plugin_folder(HWND page) {
    char own[MAX_PATH] = "";
    WCHAR wide_own[MAX_PATH];
    LPITEMIDLIST start = nullptr;
    // Any failing step leaves start null: Korvane's folder unknown, not convertible to UTF-16, or
    // not parsed by the desktop folder.
    if (module_dir(own) && wide_from_code_page(own, wide_own, MAX_PATH)) {
        ComRef<IShellFolder> desktop;
        if (SUCCEEDED(SHGetDesktopFolder(desktop.put()))) start = parse_display_name(desktop.get(), wide_own);
    }
    LPITEMIDLIST chosen = browse_for_folder(page, start, BIF_RETURNONLYFSDIRS);
    // Plug-ins are found through code page paths: a folder the code page
    // cannot name exactly is not taken (its look-alike may be another).
    WCHAR path[MAX_PATH] = L"";
    char text[MAX_PATH];
    // A cancelled browse, a pick with no file-system path, or a path the code page cannot name
    // exactly all leave the edit box unchanged.
    if (chosen && SHGetPathFromIDListW(chosen, path) && code_page_exact(path, text, MAX_PATH))
        SetDlgItemTextA(page, IDC_SUSIE_DIR, text);
    shell_free(chosen);
    shell_free(start);
}

}  // namespace

// A null view or sheet, or a view with no GWLP_USERDATA, returns 0 and shows nothing. Otherwise
// the run starts from the current settings with applied 0, so nothing from an earlier run carries
// over.
int settings_dialog_run(HWND view, SettingsSheet* sheet) {
    if (!view || !sheet || !GetWindowLongPtrA(view, GWLP_USERDATA)) return 0;
    sheet->working = settings;
    sheet->applied = 0;
    settings_sheet_show(view, sheet);
    return sheet->applied ? 1 : 0;
}

// The strings and the page array are locals. PropertySheetA is modal, so the pointers to them stay
// valid until it returns.
void settings_sheet_show(HWND parent, SettingsSheet* sheet) {
    char caption[512] = "", displayTitle[512] = "", susieTitle[512] = "";
    LoadStringA(instance(), IDS_SETTINGS_CAPTION, caption, sizeof caption);
    LoadStringA(instance(), IDS_PAGE_DISPLAY, displayTitle, sizeof displayTitle);
    LoadStringA(instance(), IDS_PAGE_SUSIE, susieTitle, sizeof susieTitle);
    PROPSHEETPAGEA pages[2]{};
    const struct {
        int dialog;
        const char* title;
        DLGPROC proc;
    } kinds[2] = {{IDD_PAGE_DISPLAY, displayTitle, display_page_proc}, {IDD_PAGE_SUSIE, susieTitle, susie_page_proc}};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof pages[i];
        pages[i].dwFlags = PSP_USETITLE | PSP_HASHELP;
        pages[i].hInstance = instance();
        pages[i].pszTemplate = MAKEINTRESOURCEA(kinds[i].dialog);
        pages[i].pszTitle = kinds[i].title;
        pages[i].pfnDlgProc = kinds[i].proc;
        pages[i].lParam = reinterpret_cast<LPARAM>(sheet);
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    // PSH_NOAPPLYNOW drops the Apply button, so PSN_APPLY comes only from OK.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
    header.hwndParent = parent;
    header.hInstance = instance();
    header.pszCaption = caption;
    header.nPages = 2;
    header.nStartPage = 0;
    header.ppsp = pages;
    // Its return value is not used; the outcome is sheet->applied.
    PropertySheetA(&header);
}

// The sheet pointer is stored only in WM_INITDIALOG, so it is handled first. Only the checkboxes
// are set there: colours are drawn from working on each WM_DRAWITEM.
INT_PTR CALLBACK display_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        const Settings& working = keep_sheet(page, lparam)->working;
        CheckDlgButton(page, IDC_WINDOW_RESTORE, working.WindowRestore ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, IDC_SAVE_FOLDER_POS, working.SaveFolderPos ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, IDC_CHECK_FOLDER, working.CheckFolder ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    SettingsSheet* sheet = sheet_of(page);
    if (!sheet) return FALSE;
    Settings& working = sheet->working;
    switch (message) {
    case WM_DRAWITEM:
        draw_color_button(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), working);
        return TRUE;
    case WM_COMMAND:
        // Owner-drawn buttons also report double clicks: one choice a click.
        if (HIWORD(wparam) != BN_CLICKED) return TRUE;
        // A colour click edits working at once. The whole page is then invalidated so the swatch
        // repaints, whether or not a colour was chosen.
        if (COLORREF* color = bound_color(working, LOWORD(wparam))) {
            choose_color(page, color);
            InvalidateRgn(page, nullptr, TRUE);
        } else if (LOWORD(wparam) == IDC_FONT) {
            choose_font(page, &working.TextLogFont);
        }
        return TRUE;
    case WM_NOTIFY:
        // Pages the user never opened get no PSN_APPLY, so their fields keep the values copied at
        // the start. Either page's OK sets applied.
        if (reinterpret_cast<NMHDR*>(lparam)->code == UINT(PSN_APPLY)) {
            working.WindowRestore = IsDlgButtonChecked(page, IDC_WINDOW_RESTORE) == BST_CHECKED;
            working.SaveFolderPos = IsDlgButtonChecked(page, IDC_SAVE_FOLDER_POS) == BST_CHECKED;
            working.CheckFolder = IsDlgButtonChecked(page, IDC_CHECK_FOLDER) == BST_CHECKED;
            sheet->applied = 1;
        }
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK susie_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        const Settings& working = keep_sheet(page, lparam)->working;
        // Caps the edit at 258 characters, so the text and its terminator fit Dir, the size read
        // back on OK.
        SendDlgItemMessageA(page, IDC_SUSIE_DIR, EM_LIMITTEXT, sizeof working.susie.Dir - 1, 0);
        SetDlgItemTextA(page, IDC_SUSIE_DIR, working.susie.Dir);
        // Only a Use of exactly 1 checks the box. OK writes 1 or 0, so a stored 2 comes back as 0.
        CheckDlgButton(page, IDC_SUSIE_USE, working.susie.Use == 1 ? BST_CHECKED : BST_UNCHECKED);
        enable_susie_folder(page);
        show_missing_hosts(page);
        return TRUE;
    }
    SettingsSheet* sheet = sheet_of(page);
    if (!sheet) return FALSE;
    Settings& working = sheet->working;
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wparam) != BN_CLICKED) return TRUE;
        switch (LOWORD(wparam)) {
        case IDC_SUSIE_USE:
            enable_susie_folder(page);
            break;
        case IDC_SUSIE_FROM_REGISTRY:
            take_from_registry(page, working);
            break;
        case IDC_SUSIE_BROWSE:
            browse_plugin_folder(page);
            break;
        }
        return TRUE;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lparam)->code == UINT(PSN_APPLY)) {
            GetDlgItemTextA(page, IDC_SUSIE_DIR, working.susie.Dir, sizeof working.susie.Dir);
            working.susie.Use = IsDlgButtonChecked(page, IDC_SUSIE_USE) == BST_CHECKED;
            sheet->applied = 1;
        }
        return TRUE;
    }
    return FALSE;
}

int choose_color(HWND owner, COLORREF* color) {
    CHOOSECOLORA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    // With CC_RGBINIT the dialog opens on the current colour. customColors is shared by every
    // call, so colours added there stay for the run.
    choice.rgbResult = *color;
    choice.lpCustColors = customColors;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorA(&choice)) return 0;
    *color = choice.rgbResult;
    return 1;
}

int choose_font(HWND owner, LOGFONTA* font) {
    CHOOSEFONTA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    // lpLogFont is the caller's own record: CF_INITTOLOGFONTSTRUCT opens the dialog on it, and
    // only scalable screen fonts are offered.
    choice.lpLogFont = font;
    choice.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_SCALABLEONLY;
    choice.nFontType = SCREEN_FONTTYPE;
    return ChooseFontA(&choice);
}

void draw_color_button(const DRAWITEMSTRUCT* draw, Settings& working) {
    if (!draw) return;
    COLORREF* color = bound_color(working, int(draw->CtlID));
    if (!color) return;
    RECT rect = draw->rcItem;
    // When pressed, an inactive frame is drawn and the swatch shrinks inside it. With rcItem
    // 0,0,40,20 the swatch is 37 by 17 at 1,1 when up, and 32 by 13 at 2,3 when pressed.
    if (draw->itemState & ODS_SELECTED) {
        rect.top += 1;
        rect.right -= 2;
        DrawFrameControl(draw->hDC, &rect, DFC_BUTTON, DFCS_INACTIVE);
        rect.left += 1;
        rect.top += 1;
        rect.right -= 2;
        rect.bottom -= 2;
    }
    HBRUSH brush = CreateSolidBrush(*color);
    HGDIOBJ old = SelectObject(draw->hDC, brush);
    PatBlt(draw->hDC, rect.left + 1, rect.top + 1, rect.right - rect.left - 3, rect.bottom - rect.top - 3, PATCOPY);
    // The old brush goes back first, because a brush still selected into a DC must not be deleted.
    SelectObject(draw->hDC, old);
    DeleteObject(brush);
}

int susie_folder_from_registry(char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSusieKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    // The value's type is not examined, and a string value need not end in
    // a terminator: read into a buffer one byte longer, terminate it there,
    // and refuse what does not fit with its terminator.
    char text[MAX_PATH + 1] = {};
    // capacity never passes MAX_PATH, so text[capacity] stays inside text. A value larger than
    // capacity makes the query fail, and 0 is returned.
    DWORD capacity = size < MAX_PATH ? size : MAX_PATH;
    DWORD bytes = capacity;
    LONG result = RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return 0;
    text[capacity] = '\0';
    // The caller's buffer must hold the text and its terminator: with size 10, nine characters
    // pass and ten are refused.
    if (std::strlen(text) >= size) return 0;
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return 1;
}
