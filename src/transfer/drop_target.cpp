/*
 * Implements an OLE drop target that turns each IDropTarget call into one synchronous message to a
 * window. Every call goes through run. It takes the first wanted clipboard format that the data
 * object offers as an HGLOBAL, fills the target's single DropEvent, and sends the call kind as
 * wParam and the event's address as lParam. After the handler returns, run releases the data,
 * clears the event's borrowed pointers and answers with the effects both sides allow.
 */
#include "transfer/com_object.h"
#include "transfer/drag_drop.h"

int drag_objects_alive = 0;

namespace {

class DropTarget final : public ComObject<DropTarget, IDropTarget, IID_IDropTarget> {
public:
    // Frees the format copy that drop_target_new made with GlobalAlloc.
    ~DropTarget() { GlobalFree(formats); }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
        return run(DROP_DRAGENTER, data, keys, &point, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
        return run(DROP_DRAGOVER, nullptr, keys, &point, effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return run(DROP_DRAGLEAVE, nullptr, 0, nullptr, nullptr); }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
        return run(DROP_DROP, data, keys, &point, effect);
    }

    HWND window = nullptr;
    UINT message = 0;
    // Wanted clipboard formats in order of preference; count says how many the block holds.
    UINT* formats = nullptr;
    int count = 0;
    // Reused by every call; its effect field is set by the handler and kept between calls.
    DropEvent event{};

private:
    HRESULT run(int kind, IDataObject* data, DWORD keys, POINTL* point, DWORD* effect) {
        STGMEDIUM medium{};
        UINT format = 0;
        for (int i = 0; data && i < count; ++i) {
            FORMATETC asked{CLIPFORMAT(formats[i]), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            if (data->QueryGetData(&asked) != S_OK) continue;
            // The first format offered is the only one tried.
            if (data->GetData(&asked, &medium) == S_OK) {
                // A medium of another kind, or a null handle, is released and leaves format 0, so
                // the handler sees no data.
                if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) format = formats[i];
                else ReleaseStgMedium(&medium);
            }
            // A failed GetData also ends the search.
            break;
        }
        event.point = point;
        event.format = format;
        event.keyState = keys;
        event.allowed = effect ? *effect : 0;
        event.data = format ? medium.hGlobal : nullptr;
        event.dataObject = data;
        // Synchronous: point, data and dataObject are valid only while the handler runs, so they
        // are cleared below.
        SendMessageA(window, message, WPARAM(kind), reinterpret_cast<LPARAM>(&event));
        if (format) ReleaseStgMedium(&medium);
        event.point = nullptr;
        event.data = nullptr;
        event.dataObject = nullptr;
        event.allowed = 0;
        if (effect) {
            // Example: offered MOVE|COPY and a handler effect of MOVE|COPY give MOVE alone, and
            // COPY is also dropped from event.effect.
            DWORD answer = *effect & event.effect;
            if ((answer & DROPEFFECT_MOVE) && (answer & DROPEFFECT_COPY)) {
                answer &= ~DWORD(DROPEFFECT_COPY);
                event.effect &= ~DWORD(DROPEFFECT_COPY);
            }
            *effect = answer;
        }
        return S_OK;
    }
};

}  // namespace

IDropTarget* drop_target_new(HWND window, UINT message, const UINT* formats, int count) {
    if (count < 0) return nullptr;
    DropTarget* target = DropTarget::make();
    if (!target) return nullptr;
    target->window = window;
    target->message = message;
    // At least one UINT, so a zero count still gets a block and formats is never null after
    // success.
    target->formats = static_cast<UINT*>(GlobalAlloc(GPTR, sizeof(UINT) * SIZE_T(count ? count : 1)));
    if (!target->formats) {
        target->destroy();
        return nullptr;
    }
    if (count) CopyMemory(target->formats, formats, sizeof(UINT) * SIZE_T(count));
    target->count = count;
    return target;
}

int RegisterWindowDropTarget(HWND window, UINT message, const UINT* formats, int count) {
    IDropTarget* target = drop_target_new(window, message, formats, count);
    if (!target) return 0;
    // OLE takes its own reference; the object goes with the last one.
    target->AddRef();
    HRESULT registered = RegisterDragDrop(window, target);
    target->Release();
    return registered == S_OK;
}

HRESULT RevokeWindowDropTarget(HWND window) { return RevokeDragDrop(window); }
