#include "folder/folder_watcher.h"

void watch_start(HWND, const char*, UINT) {}

void watch_stop() {}
