#include "folder/thumbnail_worker.h"

void thumbs_stop() {}

int thumbs_start(HWND, int, const ThumbRunSource&) { return 1; }

int thumbs_start_all(HWND view, const ThumbRunSource& source) { return thumbs_start(view, -1, source); }

int thumbs_restart_at(HWND, int, const ThumbRunSource&) { return 0; }

void thumbs_set_idle(int) {}

int thumbs_running() { return 0; }
