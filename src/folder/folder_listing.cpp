#include "folder/folder_listing.h"

#include <cstring>

#include "folder/folder_files.h"
#include "shell/code_page_text.h"
#include "shell/item_id_list.h"
#include "shell/shell_names.h"

namespace {

IShellFolder* desktop_folder() {
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
    return desktop;
}

void fill_name(IShellFolder* folder, LPCITEMIDLIST element, FolderItem* item) {
    display_name_wide(folder, element, SHGDN_NORMAL, item->wide_name, MAX_PATH);
    item->name_exact = code_page_exact(item->wide_name, item->name, MAX_PATH);
    if (!item->name_exact) code_page_shown(item->wide_name, item->name, MAX_PATH);
    item->name_pending = 0;
}

// Fills everything of a new item but its place in the list. A file's shown
// name waits until it is needed: the shell's answer for it costs more than
// all the rest of the item together. An item without a path is known by
// that name, so it is asked for at once. A file's size and last write come
// from files when it knows them (null: the file is asked).
void describe_item(IShellFolder* folder, LPCITEMIDLIST element, FolderItem* item, FolderFiles* files) {
    ULONG attributes = ITEM_ATTRIBUTE_MASK;
    folder->GetAttributesOf(1, &element, &attributes);
    item->attributes = attributes;
    if (attributes & SFGAO_FILESYSTEM) {
        display_name_of(folder, element, SHGDN_INFOLDER | SHGDN_FORPARSING, item->file_name);
        item->path = item_path_of(folder, element);
    }
    if (item->path) item->name_pending = 1;
    else fill_name(folder, element, item);
    if (!(attributes & SFGAO_FOLDER)) {
        FileFacts facts{};
        WIN32_FIND_DATAW find_data;
        if (files && folder_files_find(files, item->path, &facts)) {
            item->size_high = facts.size_high;
            item->size_low = facts.size_low;
            item->write_time = facts.write_time;
        } else if (item_file_size(folder, item, &find_data)) {
            item->size_high = find_data.nFileSizeHigh;
            item->size_low = find_data.nFileSizeLow;
            item->write_time = find_data.ftLastWriteTime;
        }
    }
}

}  // namespace

void item_name_fill(IShellFolder* folder, FolderItem* item) {
    if (item && item->name_pending && folder && item->pidl) fill_name(folder, item->pidl, item);
}

int item_file_size(IShellFolder* folder, const FolderItem* item, WIN32_FIND_DATAW* find_data) {
    // The file's own answer first: the shell's copy in the list keeps the
    // write time to two seconds, too coarse to see a picture saved again.
    WIN32_FILE_ATTRIBUTE_DATA file{};
    if (item->path && GetFileAttributesExW(item->path, GetFileExInfoStandard, &file)) {
        find_data->dwFileAttributes = file.dwFileAttributes;
        find_data->ftCreationTime = file.ftCreationTime;
        find_data->ftLastAccessTime = file.ftLastAccessTime;
        find_data->ftLastWriteTime = file.ftLastWriteTime;
        find_data->nFileSizeHigh = file.nFileSizeHigh;
        find_data->nFileSizeLow = file.nFileSizeLow;
        return 1;
    }
    const HRESULT result = SHGetDataFromIDListW(folder, item->pidl, SHGDFIL_FINDDATA, find_data, sizeof *find_data);
    if (SUCCEEDED(result)) return 1;
    // A path holding a wildcard would find another file.
    if (!item->path || wcspbrk(item->path, L"*?")) return 0;
    HANDLE search = FindFirstFileW(item->path, find_data);
    if (search == INVALID_HANDLE_VALUE) return 0;
    FindClose(search);
    return 1;
}

int listing_enumerate(HWND view, FolderListing* listing, HRESULT* reason, FileFactsFrom from) {
    HRESULT unused = S_OK;
    if (!reason) reason = &unused;
    *reason = E_OUTOFMEMORY;
    ComRef<IMalloc> shell = shell_allocator();
    IMalloc* allocator = shell.get();
    if (!allocator || !listing->items) return 0;
    IShellFolder* folder = listing->folder;
    IEnumIDList* enumerator = nullptr;
    const HWND owner = view ? GetParent(view) : nullptr;
    const SHCONTF flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN;
    *reason = folder ? folder->EnumObjects(owner, flags, &enumerator) : E_NOINTERFACE;
    // S_FALSE without an enumerator: nothing to list.
    if (FAILED(*reason)) return 0;
    if (!enumerator) return 1;

    int result = 1;
    FolderFiles files;
    PtrNode* tail = ptrlist_last(listing->items);
    LPITEMIDLIST element = nullptr;
    ULONG fetched = 0;
    HRESULT step = S_OK;
    while ((step = enumerator->Next(1, &element, &fetched)) == S_OK) {
        if (!element) break;  // a broken enumerator: what came so far stands
        FolderItem* item = folder_item_new(allocator);
        if (item) item->pidl = pidl_copy_first(allocator, element);
        PtrNode* node = item && item->pidl ? ptrlist_append(tail, item) : nullptr;
        if (!node) {
            if (item) {
                PtrNode orphan{item, nullptr};
                folder_item_free(allocator, &orphan);
            }
            allocator->Free(element);
            result = 0;
            break;
        }
        tail = node;
        describe_item(folder, element, item, from == FACTS_FROM_FOLDER ? &files : nullptr);
        allocator->Free(element);
        element = nullptr;
    }
    enumerator->Release();
    // A folder that stops answering part-way was not listed.
    if (result && FAILED(step)) {
        *reason = step;
        return 0;
    }
    if (!result) *reason = E_OUTOFMEMORY;
    return result;
}

int listing_free(FolderListing* listing) {
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator) return 0;
    if (listing->folder) listing->folder->Release();
    listing->folder = nullptr;
    for (PtrNode* node = listing->items; node; node = node->next) folder_item_free(allocator.get(), node);
    listing->items = ptrlist_free(listing->items);
    return 1;
}

int listing_open_pidl(HWND view, FolderListing* listing, LPITEMIDLIST pidl, IShellFolder* desktop, HRESULT* reason) {
    HRESULT unused = S_OK;
    if (!reason) reason = &unused;
    *reason = E_OUTOFMEMORY;
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator || !listing_free(listing)) {
        if (desktop) desktop->Release();
        return 0;
    }
    listing->items = ptrlist_new();

    const bool is_desktop = !pidl || pidl->mkid.cb == 0;
    IShellFolder* folder = nullptr;
    if (!is_desktop && desktop) {
        *reason = desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
        if (FAILED(*reason)) folder = nullptr;
    }
    if (desktop) desktop->Release();

    LPITEMIDLIST kept = pidl;
    if (is_desktop) {
        folder = desktop_folder();
        LPITEMIDLIST desktop_pidl = nullptr;
        if (SUCCEEDED(SHGetSpecialFolderLocation(GetDesktopWindow(), CSIDL_DESKTOP, &desktop_pidl)) && desktop_pidl) {
            kept = desktop_pidl;
        } else if (!kept) {
            kept = static_cast<LPITEMIDLIST>(shell_alloc_zeroed(2));
        }
    }
    // Every list but the kept one goes back exactly once; in the "." case
    // the list passed in is the listing's own.
    LPITEMIDLIST old = listing->pidl;
    if (old && old != kept) allocator->Free(old);
    if (pidl && pidl != kept && pidl != old) allocator->Free(pidl);
    listing->pidl = kept;

    if (!folder) {
        if (SUCCEEDED(*reason)) *reason = E_NOINTERFACE;
        return 0;
    }
    listing->folder = folder;
    return listing_enumerate(view, listing, reason);
}

int listing_open_special(HWND view, FolderListing* listing, int csidl) {
    LPITEMIDLIST pidl = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(GetDesktopWindow(), csidl, &pidl)) || !pidl) return 0;
    return listing_open_pidl(view, listing, pidl, desktop_folder());
}

int listing_open_child(HWND view, FolderListing* listing, LPCITEMIDLIST child) {
    LPITEMIDLIST pidl = pidl_concat(listing->pidl, child);
    if (!pidl) return 0;
    return listing_open_pidl(view, listing, pidl, desktop_folder());
}

int listing_open_name(HWND view, FolderListing* listing, const WCHAR* name) {
    if (!name || !*name) return 0;
    IShellFolder* desktop = desktop_folder();
    LPITEMIDLIST pidl = nullptr;
    if (wcscmp(name, L".") == 0) {
        pidl = listing->pidl;
    } else if (wcscmp(name, L"..") == 0) {
        pidl = pidl_parent(shell_allocator().get(), listing->pidl);
    } else {
        pidl = parse_display_name(desktop, name);
    }
    return listing_open_pidl(view, listing, pidl, desktop);
}
