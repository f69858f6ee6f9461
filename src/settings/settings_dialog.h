// The settings dialog: a modal property sheet, "表示" (caption colours and
// font, three switches) and "SUSIE" (plug-ins on or off and their folder),
// working on a copy of the settings that only OK hands back.
#pragma once

#include <windows.h>

#include "settings/settings.h"

// One run of the sheet, kept by its caller: the working copy the pages edit
// (after a confirmed run, the settings to take over) and whether a page's
// OK confirmed it.
struct SettingsSheet {
    Settings working;
    int applied;
};

// Asked when the Susie page opens: the plug-in hosts that cannot be started
// (1: korvane-plugins.exe, 2: korvane-plugins32.exe beside the 64-bit
// Korvane), whose plug-ins are then not used; the page says so. Null: not
// asked.
extern int (*settings_hosts_missing)();
// The id of the page's line that says so.
inline constexpr int settings_hosts_message_id = 1011;

// Runs the sheet for the view window on a fresh working copy in *sheet: 1
// when the user confirmed (the caller then takes sheet->working over,
// rebuilds the plug-in list and brings the view up to date, all clear of a
// running thumbnail worker), 0 when cancelled or when the window carries no
// state.
int settings_dialog_run(HWND view, SettingsSheet* sheet);

// Builds and runs the property sheet on *sheet; returns when it is closed.
void settings_sheet_show(HWND parent, SettingsSheet* sheet);

INT_PTR CALLBACK display_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK susie_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// The colour dialog on *color: 1 when a colour was chosen (stored), else 0.
int choose_color(HWND owner, COLORREF* color);
// The font dialog on *font, changed in place: non-zero when one was chosen.
int choose_font(HWND owner, LOGFONTA* font);
// Paints colour buttons 1001 to 1004 of the display page as swatches of
// the working copy's colours.
void draw_color_button(const DRAWITEMSTRUCT* draw, Settings& working);
// The Susie viewer's plug-in folder from the registry into buffer (size
// bytes, always terminated): 1 when it was read.
int susie_folder_from_registry(char* buffer, DWORD size);
