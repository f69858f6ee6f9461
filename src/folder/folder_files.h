// FolderFiles: the sizes and last writes of one folder's files, read in one
// pass over the folder. An open of a folder asks it before asking a file on
// its own: a question to each file costs a large folder's listing more than
// all the rest it does.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>

struct FileFacts {
    DWORD size_high;
    DWORD size_low;
    FILETIME write_time;
};

struct FolderFiles {
    std::wstring folder;  // the folder read, without a closing separator
    int read = 0;         // the pass was made (it may have found nothing)
    std::unordered_map<std::wstring, FileFacts> by_name;
};

// The facts of the file at path (exact, UTF-16), the pass made over its
// folder the first time. 1 when path is in the folder read and the pass
// found it; 0 leaves the caller to ask the file itself (a file of another
// folder, a link, a file made since).
int folder_files_find(FolderFiles* files, const WCHAR* path, FileFacts* facts);
