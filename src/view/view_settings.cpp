#include "view/view_settings.h"

#include "folder/folder_listing.h"
#include "folder/folder_watcher.h"
#include "folder/thumbnail_worker.h"
#include "pictures/susie_host.h"
#include "settings/settings_dialog.h"
#include "view/cell_painting.h"
#include "view/view_navigation.h"
#include "view/view_scroll.h"

void ApplySettings(HWND view, const Settings& confirmed) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    // The worker reads the settings and calls into the plug-ins.
    ItemsChange change(view);
    settings = confirmed;
    BuildPaintResources(view, settings);
    // A new font or spacing changes the cells' size: the rows and the range
    // follow, and the current item stays in view.
    UpdateScrollRange(view, 0, 0);
    if (state->listing && state->currentItem) {
        const int current = ptrlist_index_of(state->listing->items, state->currentItem);
        if (current > 0) {
            EnsureVisible(view, current, REVEAL_FORWARD);
            EnsureVisible(view, current, REVEAL_BACKWARD);
        }
    }
    InvalidateRect(view, nullptr, FALSE);
    // Rebuilt on every confirmation, whatever changed.
    plugins_free(plugin_list);
    plugin_list = plugins_for_settings(settings.susie.Use, settings.susie.Dir);
    // Other readers may know what these did not.
    if (state->listing)
        for (PtrNode* node = state->listing->items; node; node = node->next)
            if (auto* item = static_cast<FolderItem*>(node->data)) item->not_a_picture = 0;
    if (settings.CheckFolder) watch_start(&state->watch, view, state->folderPath, UM_FOLDERCHANGED);
    else watch_stop(&state->watch);
}

void SettingsCommand(HWND view) {
    SettingsSheet sheet{};
    if (settings_dialog_run(view, &sheet)) ApplySettings(view, sheet.working);
}
