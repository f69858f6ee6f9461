#include "shell/shortcut.h"

#include <objbase.h>
#include <shlobj.h>

#include "shell/scoped_win32.h"

int shortcut_read_target(const WCHAR* path, WCHAR* target, WIN32_FIND_DATAW* findData) {
    target[0] = 0;
    HRESULT initialised = CoInitialize(nullptr);
    int result = 0;
    {
        ComRef<IShellLinkW> link;
        ComRef<IPersistFile> file;
        if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()) == S_OK &&
            link->QueryInterface(IID_IPersistFile, file.put_void()) == S_OK && file->Load(path, STGM_READ) == S_OK) {
            // The stored path as it is: a moved target is not searched for.
            if (link->GetPath(target, MAX_PATH, findData, SLGP_RAWPATH) != S_OK) target[0] = 0;
            target[MAX_PATH - 1] = 0;
            result = 1;
        }
    }
    // Balanced only when this call counted: a thread in another apartment
    // mode refuses it.
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}
