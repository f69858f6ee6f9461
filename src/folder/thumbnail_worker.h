// The thumbnail worker: one thread at a time makes the thumbnails of the
// shown items, from a given position on and wrapping to the start, stores
// each in its item and has its cell repainted. The GUI thread stops it
// before anything that changes or frees the items. Until it exists these do
// nothing and every item shows its shell icon.
#pragma once

#include <windows.h>

#include "folder/ptr_list.h"

struct PluginList;

// What one run works on, taken on the GUI thread when the run starts, so
// that the worker reads nothing the GUI thread may change meanwhile.
struct ThumbRunSource {
    PtrNode* items;           // head of the view's FolderItem list; null: nothing to do
    const char* folder_path;  // the folder's file-system path; empty: no thumbnails
    int box_width;
    int box_height;
    PluginList* plugins;  // asked for pictures no built-in reader takes; null: none
    void (*repaint_item)(HWND view, int index);  // paints one cell from the worker's thread
};

// Sets the stop flag and waits for a running worker.
void thumbs_stop();
// Starts a worker at list position start_position (-1: the whole list)
// unless one runs; 0 when one did.
int thumbs_start(HWND view, int start_position, const ThumbRunSource& source);
int thumbs_start_all(HWND view, const ThumbRunSource& source);
// Restarts a running worker at start_position; nothing once it has finished.
int thumbs_restart_at(HWND view, int start_position, const ThumbRunSource& source);
// Idle priority for a running worker while a cell is painted.
void thumbs_set_idle(int idle);
// 1 while a worker runs.
int thumbs_running();
