/*
 * Turns an item ID list into a new small icon taken from the system image list, and draws a
 * special folder's icon by fetching its list, converting it, then freeing the list and the icon.
 */
#include "shell/special_folder_icon.h"

#include <commctrl.h>

#include "shell/item_id_list.h"

HICON pidl_small_icon(LPCITEMIDLIST list) {
    if (!list) return nullptr;
    SHFILEINFOA info{};
    auto images = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(reinterpret_cast<LPCSTR>(list), 0, &info, sizeof info,
                                                              SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (!images) return nullptr;
    return ImageList_GetIcon(images, info.iIcon, ILD_NORMAL);
}

void draw_special_folder_icon(HDC dc, int x, int y, int side, int csidl) {
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator) return;
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(GetDesktopWindow(), csidl, &list))) list = nullptr;
    HICON icon = pidl_small_icon(list);
    // The icon is a new one made from the image list, so the list can be freed through the shell
    // allocator before drawing.
    if (list) allocator->Free(list);
    if (!icon) return;
    DrawIconEx(dc, x, y, icon, side, side, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
}
