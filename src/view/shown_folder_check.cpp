/*
 * Re-checks the shown folder on a one-second timer that rearms itself after every check, even with
 * CheckFolder off.
 */
#include "view/shown_folder_check.h"

#include "settings/settings.h"
#include "view/view_navigation.h"

namespace {

constexpr UINT kCheckMs = 1000;

}  // namespace

void CheckShownFolder(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    if (settings.CheckFolder && ShownFolderGone(state)) OpenNearestExistingFolder(view);
    ArmShownFolderCheck(view);
}

void ArmShownFolderCheck(HWND view) { SetTimer(view, TIMER_FOLDERCHECK, kCheckMs, nullptr); }
