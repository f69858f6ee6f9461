// Times the folder listing against the shell's own floor on a folder of
// many files: a bare EnumObjects + GetDisplayNameOf loop, our open with
// sizes and a sort by name, a refresh with no change and one with 100 new
// files. Sizes are spread (the usual case) or all equal (the worst case for
// the refresh, whose groups are by size).
//   listing_bench [files (10000)] [runs (7)]
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "folder/folder_listing.h"
#include "folder/item_sort.h"
#include "shell/item_id_list.h"
#include "shell/shell_names.h"

#include "bench_clock.h"

namespace {

// The least of the runs: the machine's other load only ever adds time.
double least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// CREATE_ALWAYS replaces a file left by an earlier run; true only when every byte was written.
bool make_file(const std::string& path, size_t size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes(size, 'x');
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(size), &written, nullptr);
    CloseHandle(file);
    return written == size;
}

// Prefix "IMG_" and index 42 give folder + "\IMG_00042.jpg".
std::string file_in(const std::string& folder, const char* prefix, int index) {
    char name[64];
    std::snprintf(name, sizeof name, "\\%s%05d.jpg", prefix, index);
    return folder + name;
}

// The floor: what any listing of the folder must do at least.
double bare_enumeration(const std::string& folder, int* count) {
    // The time covers binding the folder as well as the enumeration itself.
    const double start = now_ms();
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    WCHAR wide_folder[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide_folder, MAX_PATH);
    LPITEMIDLIST pidl = parse_display_name(desktop, wide_folder);
    IShellFolder* shell_folder = nullptr;
    desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&shell_folder));
    IEnumIDList* enumerator = nullptr;
    // Hidden items and folders are included.
    shell_folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &enumerator);
    LPITEMIDLIST element = nullptr;
    ULONG fetched = 0;
    *count = 0;
    while (enumerator->Next(1, &element, &fetched) == S_OK) {
        STRRET name;
        // The name is fetched only to pay its cost; a wide-string name is freed at once.
        if (shell_folder->GetDisplayNameOf(element, SHGDN_NORMAL, &name) == S_OK && name.uType == STRRET_WSTR) {
            CoTaskMemFree(name.pOleStr);
        }
        CoTaskMemFree(element);
        // Every enumerated item counts, whatever its name; the caller compares the count with the
        // files made.
        ++*count;
    }
    enumerator->Release();
    shell_folder->Release();
    CoTaskMemFree(pidl);
    desktop->Release();
    return now_ms() - start;
}

struct Figures {
    // Milliseconds, each the least of the runs.
    double floor, open_sort, refresh_same, refresh_added;
};

Figures measure(const std::string& folder, int files, int runs, bool equal_sizes) {
    // With spread sizes file i has 1000 + i bytes, so 10000 files span 1000 to 10999; with equal
    // sizes all have 1000.
    for (int i = 0; i < files; ++i) make_file(file_in(folder, "IMG_", i), equal_sizes ? 1000 : 1000 + size_t(i));
    std::vector<double> floor, open_sort, refresh_same, refresh_added;
    for (int run = 0; run < runs; ++run) {
        int count = 0;
        floor.push_back(bare_enumeration(folder, &count));
        if (count != files) std::printf("  (enumerated %d of %d)\n", count, files);

        FolderListing listing{};
        listing.items = ptrlist_new();
        // The clock starts after the empty list is made, so only the open and the sort are timed.
        double start = now_ms();
        WCHAR wide_folder[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide_folder, MAX_PATH);
        listing_open_name(nullptr, &listing, wide_folder);
        listing_sort_items(&listing, SORT_BY_NAME);
        open_sort.push_back(now_ms() - start);

        start = now_ms();
        // The folder is unchanged here, so this refresh is expected to return 0.
        const int same = listing_refresh(nullptr, &listing);
        refresh_same.push_back(now_ms() - start);

        // Spread sizes give the new files 500 to 599 bytes, below every IMG_ size; equal sizes
        // give them 1000, the same as the rest.
        for (int i = 0; i < 100; ++i) make_file(file_in(folder, "NEW_", i), equal_sizes ? 1000 : 500 + size_t(i));
        start = now_ms();
        const int added = listing_refresh(nullptr, &listing);
        refresh_added.push_back(now_ms() - start);
        // After the second refresh the listing should hold the files plus the 100 new ones and
        // that refresh should have returned 1.
        if (same != 0 || added != 1 || ptrlist_count(listing.items) != files + 100) {
            std::printf("  unexpected refresh results %d %d, %d items\n", same, added, ptrlist_count(listing.items));
        }
        // The new files and the listing go each run, so the next run lists the same folder again.
        for (int i = 0; i < 100; ++i) DeleteFileA(file_in(folder, "NEW_", i).c_str());
        listing_free(&listing);
        shell_free(listing.pidl);
    }
    for (int i = 0; i < files; ++i) DeleteFileA(file_in(folder, "IMG_", i).c_str());
    // The least of each figure across runs.
    return {least(floor), least(open_sort), least(refresh_same), least(refresh_added)};
}

void report(const char* title, const Figures& f) {
    std::printf("%s\n", title);
    std::printf("  floor (EnumObjects + GetDisplayNameOf)  %8.1f ms\n", f.floor);
    std::printf("  open with sizes + sort by name          %8.1f ms  %.2fx floor\n", f.open_sort, f.open_sort / f.floor);
    std::printf("  refresh, no change                      %8.1f ms  %.2fx floor\n", f.refresh_same,
                f.refresh_same / f.floor);
    std::printf("  refresh, 100 added                      %8.1f ms  %.2fx floor\n", f.refresh_added,
                f.refresh_added / f.floor);
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults of 10000 files and 7 runs.
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    CoInitialize(nullptr);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // A fixed folder under the temp path; each measure deletes its files, so the removal at the
    // end finds it empty.
    const std::string folder = std::string(temp) + "korvane-listing-bench";
    CreateDirectoryA(folder.c_str(), nullptr);

    std::printf("%d files, best of %d runs\n", files, runs);
    // Spread sizes first, then equal; the second measure starts with the first's files already
    // deleted.
    report("sizes spread", measure(folder, files, runs, false));
    report("sizes all equal", measure(folder, files, runs, true));

    RemoveDirectoryA(folder.c_str());
    CoUninitialize();
    return 0;
}
