// Selection, mouse and keyboard in the file view: one current item, which
// is both the focus and the selection.
#pragma once

#include <windows.h>

#include "view/grid_layout.h"

struct FolderItem;

// Makes item current and repaints the new and the old cell; nothing for
// null or for the item already current.
void SetCurrentItem(HWND view, FolderItem* item);
// The status line: name, size text and dimensions text of the current item.
void ShowItemStatus(HWND view);
// Enters a folder or a shortcut's target folder, else runs the shell's
// default action on the item.
void OpenItem(HWND view, FolderItem* item);
// A movement key.
void MoveCurrent(HWND view, MoveKind kind);

// The item under a client point, or null.
FolderItem* item_at_point(HWND view, int x, int y);

void OnButtonDown(HWND view, int x, int y);
void OnButtonUp(HWND view);
void OnLeftDoubleClick(HWND view, int x, int y);
void OnRightButtonUp(HWND view, int x, int y);
void OnMouseMove(HWND view, int x, int y);
// WM_CHAR: type-to-find. typedAt is when the key was typed (the message's
// own time, in milliseconds): the pause between words is measured between
// keys as the user typed them, not as they were handled.
void OnTypedChar(HWND view, char c, long typedAt);
// UM_DRAGHOVER: auto-scroll near the edges and the drop highlight.
void OnDragHover(HWND view, int x, int y);
