/*
 * Both watcher calls do nothing, so no change on disk is reported.
 */
#include "view/folder_watcher_stub.h"

void watch_start(HWND, const char*) {}

void watch_stop() {}
