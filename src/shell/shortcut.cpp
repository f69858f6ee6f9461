#include "shell/shortcut.h"

#include <objbase.h>
#include <shlobj.h>

#include "shell/scoped_win32.h"

int shortcut_read_target(const char* path, char* target, WIN32_FIND_DATAA* findData) {
    target[0] = '\0';
    HRESULT initialised = CoInitialize(nullptr);
    int result = 0;
    {
        ComRef<IShellLinkA> link;
        ComRef<IPersistFile> file;
        WCHAR widePath[MAX_PATH];
        if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void()) == S_OK &&
            link->QueryInterface(IID_IPersistFile, file.put_void()) == S_OK &&
            MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH) > 0 &&
            file->Load(widePath, STGM_READ) == S_OK) {
            // The stored path as it is: a moved target is not searched for.
            if (link->GetPath(target, MAX_PATH, findData, SLGP_RAWPATH) != S_OK) target[0] = '\0';
            target[MAX_PATH - 1] = '\0';
            result = 1;
        }
    }
    // Balanced only when this call counted: a thread in another apartment
    // mode refuses it.
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}
