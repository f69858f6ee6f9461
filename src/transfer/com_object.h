// IUnknown for the drag-and-drop objects, each of one interface: Object
// derives from ComObject<Object, Interface, its IID>. QueryInterface answers
// IUnknown and that interface; the count is plain, as every call comes on
// the GUI thread. Objects live in GlobalAlloc memory, made by make() and
// counted in drag_objects_alive; their destructors free what they hold.
#pragma once

#include <new>

#include <windows.h>
#include <ole2.h>

#include "transfer/drag_drop.h"

template <class Object, class Interface, const IID& kInterfaceId>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kInterfaceId)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        if (--refs) return refs;
        destroy();
        return 0;
    }

    ULONG refs = 0;

    // A new object with a count of 0, or null when memory runs out.
    static Object* make() {
        void* memory = GlobalAlloc(GPTR, sizeof(Object));
        if (!memory) return nullptr;
        ++drag_objects_alive;
        return new (memory) Object;
    }

    // Ends the object: at a count of 0, or one never handed out.
    void destroy() {
        auto* object = static_cast<Object*>(this);
        object->~Object();
        GlobalFree(object);
        --drag_objects_alive;
    }
};
