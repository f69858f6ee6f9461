// The process-wide Settings record and its INI file, Korvane.ini beside the
// executable: loaded once before the main window exists, saved once when it
// is destroyed. Plain loaded-and-saved data; what painting makes from it
// belongs to the painting code.
#pragma once

#include <windows.h>

// Section "susie": the plug-in folder and whether plug-ins are asked at all.
struct SusieSettings {
    char Dir[259];  // plug-in folder, absolute or relative to Korvane's folder
    int Use;        // exactly 1: pictures no built-in reader takes go to the plug-ins
};

// Section "picture": how pictures are shown.
struct PictureSettings {
    int Orientation;  // non-zero: a picture whose Exif orientation says it was stored turned is shown upright
};

// Section "thumbnail": how thumbnails are made.
struct ThumbnailSettings {
    int Threads;  // pictures decoded side by side; 0 or less: one per logical processor
};

// Section "cache": the thumbnail cache file.
struct CacheSettings {
    int Use;    // non-zero: thumbnails are kept between visits
    int MaxMB;  // what the kept thumbnails may take, in megabytes
};

struct Settings {
    LOGFONTA TextLogFont;  // caption font
    int IconSizeX;         // box a thumbnail is fitted into, and a cell's picture area
    int IconSizeY;
    int IconSpace;  // pixels between cells
    COLORREF ForcusColor;  // focus and selection marks
    COLORREF FileNameColor;
    COLORREF SizeColor;
    COLORREF PictColor;
    char ToolBar[511];  // toolbar layout as a comma list
    int WindowRestore;  // non-zero: the window placement is written back at exit
    int SaveFolderPos;  // non-zero: the folder shown at exit is written back
    int CheckFolder;    // non-zero: the folder watcher watches the shown folder
    SusieSettings susie;
    PictureSettings picture;
    ThumbnailSettings thumbnail;
    CacheSettings cache;
};

extern Settings settings;

// The main window's placement: the settings load fills flags, showCmd and
// rcNormalPosition (rcNormalPosition.right and .bottom hold the edges, or
// CW_USEDEFAULT) and leaves length as it is; the main window applies it and
// takes it back with GetWindowPlacement before the save.
extern WINDOWPLACEMENT window_placement;

// The start folder goes to the file view's ViewState: `folder_path` (at
// least MAX_PATH bytes) receives the path of key Folder, at most 258
// characters, and `special_folder` the special-folder number of key
// FolderSpecial (-1: the path is the folder). Every key read gives its
// default when the file or key is missing; values are taken as they are.
int settings_load(char* folder_path, int* special_folder, WINDOWPLACEMENT* placement);

// Writes the settings back; `folder_path` and `special_folder` are those of
// the folder shown at exit. Write failures (a read-only folder) are ignored.
int settings_save(HWND main_window, const char* folder_path, int special_folder, const WINDOWPLACEMENT* placement);

// The same on a given INI file.
int settings_load_from(const char* ini_path, char* folder_path, int* special_folder, WINDOWPLACEMENT* placement);
int settings_save_to(const char* ini_path, HWND main_window, const char* folder_path, int special_folder,
                     const WINDOWPLACEMENT* placement);

// "<Korvane's folder>\Korvane.ini" into path (MAX_PATH bytes); 0 when the
// executable's folder is unknown or the path would not fit.
int settings_ini_path(char* path);
