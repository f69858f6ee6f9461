// Navigation in the file view: which folder it shows, and every change of
// the shown items (an open, a refresh, a sort, a new box), with the
// thumbnail worker, the watcher and the drop target kept in step.
#pragma once

#include <windows.h>

#include "folder/thumbnail_worker.h"
#include "view/view_state.h"

// Around every change of the shown items: the worker reads them, so it is
// stopped first and started again from the first visible cell once the
// outermost change is over; a folder change that arrives meanwhile (a shell
// call may let messages in) waits until then.
class ItemsChange {
public:
    explicit ItemsChange(HWND view);
    ~ItemsChange();
    ItemsChange(const ItemsChange&) = delete;
    ItemsChange& operator=(const ItemsChange&) = delete;

private:
    HWND view_;
    ViewState* state_;
    bool outermost_;
};

// Whether OpenFolder says a failure itself.
enum OpenFailure { SAY_FAILURE, QUIET };

// Replaces the shown folder; 1 when the new one was listed. A folder that
// cannot be listed (or a target that names none) leaves what was shown as it
// was, and the failure is said with the system's reason unless quiet.
int OpenFolder(HWND view, const FolderTarget& target, OpenMode mode, OpenFailure failure = SAY_FAILURE);
// Opens the folder a typed or stored path names; the desktop when it names
// no folder to list (a file, nothing at all).
void OpenFolderOrDesktop(HWND view, const WCHAR* path);

// 1 when the shown folder has a file-system path that no longer names a
// folder.
int ShownFolderGone(const ViewState* state);
// Opens the nearest existing folder above the shown folder's path, else the
// desktop; says nothing.
void OpenNearestExistingFolder(HWND view);

// UM_FOLDERCHANGED: climbs to the nearest existing parent when the shown
// folder is gone, else merges the folder's present contents.
void OnFolderChanged(HWND view);

// Enters a folder or a shortcut's target folder, else runs the shell's
// default action on the item.
void OpenItem(HWND view, FolderItem* item);

// Chooses the view's sort key from key (0 keeps it, the key in use again
// reverses the order, any other becomes the key, ascending) and sorts the
// items with it. Nothing when the view has no state, listing or items.
void listing_sort(HWND view, int key);

// What a thumbnail run over the view's items needs, taken now.
ThumbRunSource ThumbSourceOf(HWND view);
// The view stopped scrolling: the thumbnails follow from its first cell.
void RetargetThumbnails(HWND view);
// From a decoder: thumbnails were stored or given up; posts one
// UM_THUMBNAILSREADY unless one is on its way.
void NoteThumbnailsStored(HWND view);
// UM_THUMBNAILSREADY: the visible cells with new thumbnails are repainted,
// the status line follows.
void OnThumbnailsReady(HWND view);
