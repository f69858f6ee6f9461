// The settings dialog: a modal property sheet, "表示" (caption colours and
// font, three switches) and "SUSIE" (plug-ins on or off and their folder),
// working on a copy of the settings that only OK hands back.
#pragma once

#include <windows.h>

#include "settings/settings.h"

// The working copy the pages edit; after a confirmed run it holds the
// settings to take over.
extern Settings settings_working;

// Asked when the Susie page opens: the plug-in hosts that cannot be started
// (1: korvane-plugins.exe, 2: korvane-plugins32.exe beside the 64-bit
// Korvane), whose plug-ins are then not used; the page says so. Null: not
// asked.
extern int (*settings_hosts_missing)();
// The id of the page's line that says so.
inline constexpr int settings_hosts_message_id = 1011;

// Runs the sheet for the view window on a fresh working copy: 1 when the
// user confirmed (the caller then takes settings_working over, rebuilds the
// plug-in list and brings the view up to date, all clear of a running
// thumbnail worker), 0 when cancelled or when the window carries no state.
int settings_dialog_run(HWND view);

// Builds and runs the property sheet; returns when it is closed.
void settings_sheet_show(HWND parent);

INT_PTR CALLBACK display_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK susie_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// The colour dialog on *color: 1 when a colour was chosen (stored), else 0.
int choose_color(HWND owner, COLORREF* color);
// The font dialog on *font, changed in place: non-zero when one was chosen.
int choose_font(HWND owner, LOGFONTA* font);
// Paints colour buttons 1001 to 1004 of the display page as swatches.
void draw_color_button(const DRAWITEMSTRUCT* draw);
// The Susie viewer's plug-in folder from the registry into buffer (size
// bytes, always terminated): 1 when it was read.
int susie_folder_from_registry(char* buffer, DWORD size);
