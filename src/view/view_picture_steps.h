// UM_PICTURESTEP: the picture window asks the view which picture comes
// next in the view's order, and the view makes it current, so that the grid
// is on the picture shown when the window closes.
#pragma once

#include <windows.h>

#include "shell/wide_path.h"

enum PictureStep {
    STEP_THIS = 0,      // the item of the path itself
    STEP_NEXT = 1,
    STEP_PREVIOUS = 2,
    STEP_FIRST = 3,
    STEP_LAST = 4,
};

// The request and its answer (lParam of UM_PICTURESTEP).
struct PictureStepRequest {
    const WCHAR* from;    // exact path of the picture shown; null or not listed: the current item
    int step;             // a PictureStep
    int make_current;     // 1: the item found becomes the view's current item
    // The answer: the item's exact path, and its place (1-based) among the
    // items that may be pictures, out of count.
    WCHAR path[kMaxPathUnits];
    int place;
    int count;
    // The picture's own size as the thumbnails found it; 0 until known.
    int width;
    int height;
    // With want_thumbnail 1, a copy of the item's thumbnail (a 32-bit DIB
    // section the asker deletes) for the window to show scaled up until the
    // picture's decode arrives; null when the item has none yet.
    int want_thumbnail;
    HBITMAP thumbnail;
};

// 1 when there is such an item (the request then holds its answer).
// Folders, items outside the file system and files no reader took are
// passed over; files not yet tried count as pictures.
int OnPictureStep(HWND view, PictureStepRequest* request);
