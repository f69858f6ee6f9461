// The thumbnail worker's interface as the view uses it. Until the worker
// exists these do nothing: no thumbnails are made and every item shows its
// shell icon; the view already calls them wherever the worker must stop or
// start.
#pragma once

#include <windows.h>

// Sets the stop flag and waits for a running worker.
void thumbs_stop();
// Starts a worker at list position startPosition (-1: the whole list) unless
// one runs; 0 when one did.
int thumbs_start(HWND view, int startPosition);
int thumbs_start_all(HWND view);
// Restarts a running worker at startPosition; nothing once it has finished.
int thumbs_restart_at(HWND view, int startPosition);
// Idle priority for a running worker while a cell is painted.
void thumbs_set_idle(int idle);
// 1 while a worker runs.
int thumbs_running();
