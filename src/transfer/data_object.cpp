/*
 * An IDataObject whose GetData asks a window for the data with a synchronous message, plus a
 * format enumerator over a copy of the offered list. data_object_new builds one FORMATETC per
 * clipboard format, each TYMED_HGLOBAL and DVASPECT_CONTENT; EnumFormatEtc hands out enumerators
 * that keep their data object alive by forwarding every AddRef and Release to it. Both come from
 * make() with a count of 0, so the caller takes the first reference.
 */
#include "transfer/com_object.h"
#include "transfer/drag_drop.h"

namespace {

FORMATETC* copy_formats(const FORMATETC* formats, int count) {
    // At least one element is allocated, so a count of 0 still gives a block rather than a failed
    // allocation.
    auto* copy = static_cast<FORMATETC*>(GlobalAlloc(GPTR, sizeof(FORMATETC) * SIZE_T(count ? count : 1)));
    if (copy && count) CopyMemory(copy, formats, sizeof(FORMATETC) * SIZE_T(count));
    return copy;
}

class DataObject;

class FormatEnumerator final : public ComObject<FormatEnumerator, IEnumFORMATETC, IID_IEnumFORMATETC> {
public:
    ~FormatEnumerator() {
        if (formats) GlobalFree(formats);
    }
    // The owner holds one reference for every reference to its enumerator.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Next(ULONG wanted, FORMATETC* out, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (!formats) return S_FALSE;
        if (!out) return wanted == 1 ? S_FALSE : E_POINTER;
        if (index >= count) return S_FALSE;
        ULONG copied = 0;
        while (copied < wanted && index < count) out[copied++] = formats[index++];
        if (fetched) *fetched = copied;
        return copied == wanted ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG skipped) override {
        // index never exceeds count, so count - index cannot underflow; a skip past the end parks
        // at the end with S_FALSE.
        if (skipped > count - index) {
            index = count;
            return S_FALSE;
        }
        index += skipped;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        index = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override;

    IDataObject* owner = nullptr;
    ULONG index = 0;
    ULONG count = 0;
    FORMATETC* formats = nullptr;  // null when the copy could not be made: yields nothing
};

FormatEnumerator* enumerator_new(IDataObject* owner, const FORMATETC* formats, int count) {
    FormatEnumerator* enumerator = FormatEnumerator::make();
    if (!enumerator) return nullptr;
    enumerator->owner = owner;
    enumerator->count = ULONG(count);
    enumerator->formats = copy_formats(formats, count);
    return enumerator;
}

ULONG FormatEnumerator::AddRef() {
    // Each reference to the enumerator is also one on the owner, matched in Release, so the data
    // object outlives every enumerator reference.
    owner->AddRef();
    return ++refs;
}

ULONG FormatEnumerator::Release() {
    // The owner is read before the count drops and released before destroy(), so no field is read
    // from a freed enumerator.
    IDataObject* before = owner;
    ULONG left = --refs;
    before->Release();
    if (left) return left;
    destroy();
    return 0;
}

HRESULT FormatEnumerator::Clone(IEnumFORMATETC** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A source without its copy passes 0; the clone then gets the source's count and loses its
    // one-element buffer, so it too yields nothing while Skip still sees the count.
    FormatEnumerator* clone = enumerator_new(owner, formats, formats ? int(count) : 0);
    if (!clone) return E_OUTOFMEMORY;
    clone->count = count;
    if (!formats && clone->formats) {
        GlobalFree(clone->formats);
        clone->formats = nullptr;
    }
    // The clone's first reference, and one on the owner, is taken here, so the caller receives it
    // already counted.
    clone->AddRef();
    clone->index = index;
    *out = clone;
    return S_OK;
}

class DataObject final : public ComObject<DataObject, IDataObject, IID_IDataObject> {
public:
    ~DataObject() { GlobalFree(formats); }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* asked, STGMEDIUM* medium) override {
        const FORMATETC* offered = find(asked);
        if (!offered) return DV_E_FORMATETC;
        if (!medium) return E_INVALIDARG;
        DataRequest request{nullptr};
        // The window answers within this call; the block it stores passes to the receiver, since
        // pUnkForRelease is null.
        SendMessageA(window, message, WPARAM(offered->cfFormat), reinterpret_cast<LPARAM>(&request));
        if (!request.data) return STG_E_MEDIUMFULL;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = request.data;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* asked) override { return find(asked) ? S_OK : DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        // Each call makes a new enumerator over the current list, starting at index 0.
        FormatEnumerator* enumerator = enumerator_new(this, formats, count);
        if (!enumerator) return E_OUTOFMEMORY;
        enumerator->AddRef();
        *out = enumerator;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    int count = 0;
    int allocated = 0;
    FORMATETC* formats = nullptr;
    HWND window = nullptr;
    UINT message = 0;

private:
    // Only the format and the medium count: aspect, index and device do not.
    const FORMATETC* find(const FORMATETC* asked) const {
        if (!asked) return nullptr;
        for (int i = 0; i < count; ++i)
            if (formats[i].cfFormat == asked->cfFormat && (asked->tymed & TYMED_HGLOBAL)) return &formats[i];
        return nullptr;
    }
};

}  // namespace

IDataObject* data_object_new(HWND window, UINT message, const UINT* formats, int count) {
    if (count < 0) return nullptr;
    DataObject* object = DataObject::make();
    if (!object) return nullptr;
    // As in copy_formats, one element at least, so a count of 0 gives an object offering nothing.
    object->formats = static_cast<FORMATETC*>(GlobalAlloc(GPTR, sizeof(FORMATETC) * SIZE_T(count ? count : 1)));
    if (!object->formats) {
        // Never handed out, so destroy() ends it directly rather than Release.
        object->destroy();
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        object->formats[i] = FORMATETC{CLIPFORMAT(formats[i]), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    object->count = object->allocated = count;
    object->window = window;
    object->message = message;
    return object;
}
