/*
 * Runs a complete OLE drag from a window: builds the message-driven data object and a drop source,
 * holds one reference on each for the length of DoDragDrop and releases both after. The drop
 * source decides whether to go on from the buttons that were down when the drag began.
 */
#include "transfer/com_object.h"
#include "transfer/drag_drop.h"

namespace {

class DropSource final : public ComObject<DropSource, IDropSource, IID_IDropSource> {
public:
    // Another button pressed during the drag cancels it, as Esc does.
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        // A button not down at the start cancels; holding the drag button keeps going, and
        // releasing it drops.
        if ((keys & MK_RBUTTON) && !(initialKeys & MK_RBUTTON)) return DRAGDROP_S_CANCEL;
        if ((keys & MK_LBUTTON) && !(initialKeys & MK_LBUTTON)) return DRAGDROP_S_CANCEL;
        if (keys & dragButton) return S_OK;
        return DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

    DWORD initialKeys = 0;
    DWORD dragButton = 0;
};

// GetKeyState's high bit, seen as a negative SHORT, means the key is down.
bool key_down(int key) { return GetKeyState(key) < 0; }

}  // namespace

IDropSource* drop_source_new(DWORD initialKeys, DWORD dragButton) {
    DropSource* source = DropSource::make();
    if (!source) return nullptr;
    source->initialKeys = initialKeys;
    source->dragButton = dragButton;
    return source;
}

int DoWindowDragDrop(HWND window, UINT message, const UINT* formats, int count, DWORD allowed) {
    IDataObject* data = data_object_new(window, message, formats, count);
    if (!data) return -1;
    data->AddRef();
    DWORD keys = 0;
    constexpr struct {
        int key;
        DWORD bit;
    } kKeys[] = {{VK_SHIFT, MK_SHIFT},     {VK_CONTROL, MK_CONTROL}, {VK_MENU, MK_ALT},
                 {VK_LBUTTON, MK_LBUTTON}, {VK_MBUTTON, MK_MBUTTON}, {VK_RBUTTON, MK_RBUTTON}};
    for (const auto& entry : kKeys)
        if (key_down(entry.key)) keys |= entry.bit;
    // A held right button makes a right-button drag; otherwise the left is assumed, even when
    // neither is down.
    IDropSource* source = drop_source_new(keys, key_down(VK_RBUTTON) ? MK_RBUTTON : MK_LBUTTON);
    if (!source) {
        data->Release();
        return -1;
    }
    source->AddRef();
    DWORD effect = 0;
    HRESULT result = DoDragDrop(data, source, allowed, &effect);
    data->Release();
    source->Release();
    return result == DRAGDROP_S_DROP ? int(effect) : -1;
}
