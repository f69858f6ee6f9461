#include "transfer/clipboard.h"

DWORD ClipboardPreferredEffect() {
    UINT format = RegisterClipboardFormatA("Preferred DropEffect");
    if (!format || !OpenClipboard(nullptr)) return 0;
    DWORD effect = 0;
    if (HANDLE data = GetClipboardData(format)) {
        if (GlobalSize(data) >= sizeof(DWORD)) {
            if (const void* value = GlobalLock(data)) {
                CopyMemory(&effect, value, sizeof effect);
                GlobalUnlock(data);
            }
        }
    }
    CloseClipboard();
    return effect;
}
