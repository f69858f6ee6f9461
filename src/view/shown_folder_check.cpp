#include "view/shown_folder_check.h"

#include <vector>

#include "settings/settings.h"
#include "shell/wide_path.h"
#include "view/file_view.h"

namespace {

constexpr UINT kCheckMs = 1000;

bool is_folder(const WCHAR* path) {
    const std::vector<WCHAR> form = long_path_form(path);
    const DWORD attributes = form.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(form.data());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int ShownFolderGone(const ViewState* state) {
    return state && state->folderPath[0] && !is_folder(state->folderPath);
}

void OpenNearestExistingFolder(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    std::vector<WCHAR> path(state->folderPath, state->folderPath + wide_length(state->folderPath) + 1);
    while (wide_path_cut_last(path.data())) {
        if (is_folder(path.data())) {
            OpenFolder(view, {.path = path.data()}, OPEN_BY_PATH);
            return;
        }
    }
    OpenFolder(view, {.csidl = CSIDL_DESKTOP}, OPEN_SPECIAL);
}

void CheckShownFolder(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    if (settings.CheckFolder && ShownFolderGone(state)) OpenNearestExistingFolder(view);
    ArmShownFolderCheck(view);
}

void ArmShownFolderCheck(HWND view) { SetTimer(view, TIMER_FOLDERCHECK, kCheckMs, nullptr); }
