// The settings dialog's command: the sheet, then what a confirmation
// changes in the running program.
#pragma once

#include <windows.h>

#include "settings/settings.h"

// Takes confirmed over as the settings, clear of the thumbnail worker:
// stops it, rebuilds the paint resources and the plug-in list, repaints the
// view, starts or stops the folder watcher to match CheckFolder and starts
// the worker again from the first visible cell.
void ApplySettings(HWND view, const Settings& confirmed);

// IDM_SETTINGS: the settings sheet and, when confirmed, ApplySettings.
void SettingsCommand(HWND view);
