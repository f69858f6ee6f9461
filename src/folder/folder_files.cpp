/*
 * Answers a file's size and last write from one listing of its folder, made on the first question
 * and kept in the FolderFiles. Later questions about that folder are look-ups by name; a file of
 * any other folder is a miss.
 */
#include "folder/folder_files.h"

#include <vector>

#include "shell/wide_path.h"

namespace {

void read_folder(FolderFiles* files) {
    const std::wstring pattern = files->folder + L"\\*";
    const std::vector<WCHAR> form = long_path_form(pattern.c_str());
    if (form.empty()) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(form.data(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // A link's entry holds the link's own facts, not its target's: those
        // files are asked on their own.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        files->by_name[found.cFileName] = FileFacts{found.nFileSizeHigh, found.nFileSizeLow, found.ftLastWriteTime};
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

int folder_files_find(FolderFiles* files, const WCHAR* path, FileFacts* facts) {
    const WCHAR* name = path ? wide_path_file_name(path) : nullptr;
    if (!name || !*name) return 0;
    // name points just after the separator, so the folder is everything before it:
    // C:\Pictures\a.jpg gives C:\Pictures.
    const std::wstring folder(path, std::size_t(name - 1 - path));
    if (!files->read) {
        files->read = 1;
        files->folder = folder;
        read_folder(files);
    }
    // The first path fixes the folder; a path of another folder later never starts a new pass.
    if (folder != files->folder) return 0;
    const auto known = files->by_name.find(name);
    if (known == files->by_name.end()) return 0;
    *facts = known->second;
    return 1;
}
