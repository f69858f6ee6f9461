/*
 * The worker calls do nothing: starting reports 1, restarting and running report 0.
 */
#include "view/thumbnail_worker_stub.h"

void thumbs_stop() {}

int thumbs_start(HWND, int) { return 1; }

int thumbs_start_all(HWND view) { return thumbs_start(view, -1); }

int thumbs_restart_at(HWND, int) { return 0; }

void thumbs_set_idle(int) {}

int thumbs_running() { return 0; }
