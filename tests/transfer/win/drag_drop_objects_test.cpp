// The OLE objects called directly: format negotiation and the effect rules
// of the drop target, the data object's answers, the enumerator's walk and
// ownership, the drop source's rules, and every reference count back to 0.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "transfer/drag_drop.h"

namespace {

// proc answers both kMessage and kMessage + 1 and flags the second with bit 0x10000 before calling
// the handler. One handler can then tell drop events from the data object's requests when the
// whole-drag test gives the data object kMessage + 1.
constexpr UINT kMessage = WM_APP + 7;
// Distinct values in the 0xC000-and-above range that registered clipboard formats use. A is left
// out of the offered list in the negotiation test, so the first match is B.
constexpr UINT kFormatA = 0xC101, kFormatB = 0xC102, kFormatC = 0xC103;

// A message-only window whose kMessage goes to the test's handler.
class TestWindow {
public:
    // A visible top-level window at a screen rectangle, for whole drags.
    explicit TestWindow(const RECT* place = nullptr) {
        // Every TestWindow registers the class again; later registrations fail but the class
        // stays, so CreateWindowExA still finds it.
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "korvane_drag_test";
        RegisterClassA(&windowClass);
        if (place) {
            // A visible topmost popup at the given rectangle, so a cursor set inside it is over
            // this window when OLE looks for the drop target.
            window = CreateWindowExA(WS_EX_TOPMOST, "korvane_drag_test", "", WS_POPUP | WS_VISIBLE, place->left,
                                     place->top, place->right - place->left, place->bottom - place->top, nullptr,
                                     nullptr, nullptr, nullptr);
        } else {
            window = CreateWindowExA(0, "korvane_drag_test", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                     nullptr);
        }
        // The pointer is stored only after creation returns, so messages sent during creation find
        // 0 here and go to DefWindowProcA.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TestWindow() { DestroyWindow(window); }
    HWND window;
    std::function<void(WPARAM, LPARAM)> handler;
    // calls holds each raw wparam, without the 0x10000 flag, in the order the messages arrived.
    std::vector<WPARAM> calls;

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && (message == kMessage || message == kMessage + 1)) {
            self->calls.push_back(wparam);
            if (self->handler) self->handler(message == kMessage ? wparam : wparam | 0x10000, lparam);
            return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }
};

// Returns a 4-byte moveable block holding value; whoever receives it frees it, as ReleaseStgMedium
// does below.
HGLOBAL block_of(DWORD value) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof value);
    *static_cast<DWORD*>(GlobalLock(block)) = value;
    GlobalUnlock(block);
    return block;
}

FORMATETC format_of(UINT format, DWORD tymed = TYMED_HGLOBAL) {
    // No target device, the content aspect and lindex -1 for all of the data; only the format and
    // the medium vary between tests.
    return FORMATETC{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, tymed};
}

class DragDropObjects : public ::testing::Test {
protected:
    // drag_objects_alive counts live objects. TearDown compares it with the count at SetUp, so
    // each test must release every object it made, clones and enumerators included.
    void SetUp() override { alive = drag_objects_alive; }
    void TearDown() override { EXPECT_EQ(drag_objects_alive, alive) << "every object freed"; }
    int alive = 0;
};

TEST_F(DragDropObjects, TheFirstOfferedFormatIsNegotiatedAndOnlyItIsTried) {
    TestWindow source, target;
    const UINT offered[] = {kFormatB, kFormatC};
    IDataObject* data = data_object_new(source.window, kMessage, offered, 2);
    ASSERT_NE(data, nullptr);
    // As the counts in these tests show, a new object's count starts at 0. Each test therefore
    // takes the first reference itself, and the last Release frees the object.
    data->AddRef();
    const UINT accepted[] = {kFormatA, kFormatB, kFormatC};
    IDropTarget* drop = drop_target_new(target.window, kMessage, accepted, 3);
    ASSERT_NE(drop, nullptr);
    drop->AddRef();

    DropEvent seen{};
    DWORD seenValue = 0;
    // The event is copied and its data read inside the handler, so nothing later depends on the
    // lparam pointer.
    target.handler = [&](WPARAM, LPARAM lparam) {
        seen = *reinterpret_cast<DropEvent*>(lparam);
        seenValue = seen.data ? *static_cast<DWORD*>(GlobalLock(seen.data)) : 0;
        if (seen.data) GlobalUnlock(seen.data);
    };
    source.handler = [&](WPARAM format, LPARAM lparam) {
        // Answers only for B; a request for any other format gets no data.
        if (format == kFormatB) reinterpret_cast<DataRequest*>(lparam)->data = block_of(42);
    };
    DWORD effect = DROPEFFECT_COPY;
    POINTL point{3, 4};
    EXPECT_EQ(drop->DragEnter(data, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(seen.format, kFormatB);
    EXPECT_EQ(seenValue, 42u);
    EXPECT_EQ(seen.dataObject, data);
    EXPECT_EQ(seen.keyState, DWORD(MK_LBUTTON));
    // The handler set no effect and a new target's stored effect is 0, so the answer is none
    // although copy was allowed.
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE)) << "a new target's first answer";
    EXPECT_EQ(target.calls, std::vector<WPARAM>{DROP_DRAGENTER});

    // B's data fails: C is not tried and the event has no format.
    source.calls.clear();
    // With no handler, the request for B gets no data. The empty format and the single recorded
    // request show that C is never tried after B fails.
    source.handler = nullptr;
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(drop->Drop(data, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(seen.format, 0u);
    EXPECT_EQ(source.calls, std::vector<WPARAM>{kFormatB});

    // Drag over and leave carry no data object and no format.
    EXPECT_EQ(drop->DragOver(MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(seen.dataObject, nullptr);
    EXPECT_EQ(seen.format, 0u);
    EXPECT_EQ(drop->DragLeave(), S_OK);
    EXPECT_EQ(seen.point, nullptr);
    EXPECT_EQ(seen.keyState, 0u);
    EXPECT_EQ(drop->Release(), 0u);
    EXPECT_EQ(data->Release(), 0u);
}

TEST_F(DragDropObjects, TheAnswerIsTheWindowsEffectWithinTheAllowedAndMoveBeatsCopy) {
    TestWindow target;
    const UINT accepted[] = {kFormatA};
    IDropTarget* drop = drop_target_new(target.window, kMessage, accepted, 1);
    drop->AddRef();
    DWORD wanted = 0;
    DWORD stored = 0;
    target.handler = [&](WPARAM, LPARAM lparam) {
        auto* event = reinterpret_cast<DropEvent*>(lparam);
        stored = event->effect;
        if (wanted) event->effect = wanted;
    };
    struct Case {
        // answer is the window's effect masked by allowed, with move winning when both copy and
        // move remain; storedNext is what the window finds in the event on the next drag over. For
        // {3, 3, 2, 2}, 3 & 3 keeps copy 1 and move 2, so the answer is 2 and the stored effect
        // also becomes 2. For {5, 1, 1, 5}, 5 & 1 is 1, but the stored effect stays 5.
        DWORD window, allowed, answer, storedNext;
    } cases[] = {
        {5, 7, 5, 5},  // copy and link within copy, move, link
        {5, 1, 1, 5},  // only copy allowed
        {3, 3, 2, 2},  // copy and move: move, and the window's effect loses copy
        {3, 1, 1, 3},  // only copy allowed: no move to prefer
        {4, 3, 0, 4},  // link not allowed
    };
    POINTL point{0, 0};
    for (const Case& c : cases) {
        wanted = c.window;
        DWORD effect = c.allowed;
        drop->DragOver(0, point, &effect);
        EXPECT_EQ(effect, c.answer) << c.window << " within " << c.allowed;
        // The second drag over sets nothing, so the handler reads the stored effect back.
        wanted = 0;
        effect = 7;
        drop->DragOver(0, point, &effect);
        EXPECT_EQ(stored, c.storedNext) << c.window << " within " << c.allowed;
    }
    // A drag enter that sets nothing answers what the last drag over left.
    DWORD effect = 7;
    // After the last case the stored effect is 4, and 4 & 7 is 4; a null data object is accepted
    // here.
    drop->DragEnter(nullptr, 0, point, &effect);
    EXPECT_EQ(effect, 4u);
    EXPECT_EQ(drop->Release(), 0u);
}

TEST_F(DragDropObjects, DataObjectAnswersOnlyForHGlobalAndWhatTheWindowMakes) {
    TestWindow source;
    const UINT offered[] = {kFormatA, kFormatB};
    IDataObject* data = data_object_new(source.window, kMessage, offered, 2);
    data->AddRef();
    source.handler = [&](WPARAM format, LPARAM lparam) {
        if (format == kFormatA) reinterpret_cast<DataRequest*>(lparam)->data = block_of(7);
    };
    FORMATETC a = format_of(kFormatA), b = format_of(kFormatB), c = format_of(kFormatC);
    FORMATETC streamOnly = format_of(kFormatA, TYMED_ISTREAM);
    // Asks for HGLOBAL among other media, with another aspect and index, so that only the format
    // and the HGLOBAL bit decide.
    FORMATETC anyAspect = format_of(kFormatA, TYMED_HGLOBAL | TYMED_ISTREAM);
    anyAspect.dwAspect = DVASPECT_ICON;
    anyAspect.lindex = 3;
    EXPECT_EQ(data->QueryGetData(&a), S_OK);
    EXPECT_EQ(data->QueryGetData(&anyAspect), S_OK) << "aspect and index are not compared";
    EXPECT_EQ(data->QueryGetData(&c), DV_E_FORMATETC);
    EXPECT_EQ(data->QueryGetData(&streamOnly), DV_E_FORMATETC);
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&streamOnly, &medium), DV_E_FORMATETC);
    // When the window leaves the data empty, GetData fails rather than handing back an empty
    // medium.
    EXPECT_EQ(data->GetData(&b, &medium), STG_E_MEDIUMFULL) << "the window made nothing";
    ASSERT_EQ(data->GetData(&a, &medium), S_OK);
    EXPECT_EQ(medium.tymed, DWORD(TYMED_HGLOBAL));
    // With no release object, ReleaseStgMedium frees the block with GlobalFree, so the caller owns
    // what GetData returns.
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
    EXPECT_EQ(*static_cast<DWORD*>(GlobalLock(medium.hGlobal)), 7u);
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    EXPECT_EQ(data->GetDataHere(&a, &medium), E_NOTIMPL);
    EXPECT_EQ(data->SetData(&a, &medium, FALSE), E_NOTIMPL);
    EXPECT_EQ(data->DAdvise(&a, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->DUnadvise(1), OLE_E_NOCONNECTION);
    // The out pointer starts as a nonzero sentinel, so the check below proves that the failure
    // writes null.
    IEnumFORMATETC* none = reinterpret_cast<IEnumFORMATETC*>(1);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &none), E_NOTIMPL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_INVALIDARG);
    IUnknown* other = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(data->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(data->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // QueryInterface added one reference on top of the test's, so releasing it leaves 1.
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(data->Release(), 0u);
}

TEST_F(DragDropObjects, EnumeratorWalksItsCopyAndKeepsItsDataObjectAlive) {
    TestWindow source;
    const UINT offered[] = {kFormatA, kFormatB, kFormatC};
    IDataObject* data = data_object_new(source.window, kMessage, offered, 3);
    EXPECT_EQ(data->AddRef(), 1u);
    IEnumFORMATETC* walk = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &walk), S_OK);
    // The count goes to 1 for the test, 2 with the enumerator's reference and 3 with this AddRef.
    EXPECT_EQ(data->AddRef(), 3u) << "one reference for the enumerator's one";
    data->Release();
    // The data object's own user lets go: the enumerator keeps it.
    EXPECT_EQ(data->Release(), 1u);

    FORMATETC out[5]{};
    ULONG fetched = 99;
    EXPECT_EQ(walk->Next(1, out, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(out[0].cfFormat, kFormatA);
    EXPECT_EQ(out[0].tymed, DWORD(TYMED_HGLOBAL));
    EXPECT_EQ(out[0].lindex, -1);
    // Only B and C remain, so asking for 5 yields 2 with S_FALSE.
    EXPECT_EQ(walk->Next(5, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(out[0].cfFormat, kFormatB);
    EXPECT_EQ(out[1].cfFormat, kFormatC);
    EXPECT_EQ(walk->Next(5, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(walk->Reset(), S_OK);
    // Skip(2) from the start leaves the index at C, and the clone taken now starts there too.
    EXPECT_EQ(walk->Skip(2), S_OK);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(walk->Clone(&clone), S_OK);
    int all = drag_objects_alive;
    EXPECT_EQ(walk->Skip(5), S_FALSE);
    EXPECT_EQ(walk->Next(1, out, nullptr), S_FALSE) << "the index stopped at the end";
    walk->Reset();
    // A null array fails with E_POINTER; a null count is accepted when one element is asked for.
    EXPECT_EQ(walk->Next(2, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(walk->Next(1, out, nullptr), S_OK);
    EXPECT_EQ(out[0].cfFormat, kFormatA) << "Reset starts at the first entry again";
    // The clone starts where its original was.
    EXPECT_EQ(clone->Next(1, out, &fetched), S_OK);
    EXPECT_EQ(out[0].cfFormat, kFormatC);

    EXPECT_EQ(walk->Release(), 0u);
    // Freeing walk removes one object. The data object stays because the clone still references
    // it, and the clone's Release below frees both.
    EXPECT_EQ(drag_objects_alive, all - 1) << "the clone still holds the data object";
    EXPECT_EQ(clone->Release(), 0u);
}

// Each object answers IUnknown and its own interface with itself and a
// reference more, and nothing else; its own count alone frees it.
TEST_F(DragDropObjects, EveryObjectAnswersOnlyIUnknownAndItsOwnInterface) {
    TestWindow window;
    const UINT formats[] = {kFormatA};
    IDataObject* data = data_object_new(window.window, kMessage, formats, 1);
    ASSERT_NE(data, nullptr);
    data->AddRef();
    IEnumFORMATETC* walk = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &walk), S_OK);
    IDropTarget* target = drop_target_new(window.window, kMessage, formats, 1);
    ASSERT_NE(target, nullptr);
    target->AddRef();
    IDropSource* source = drop_source_new(MK_LBUTTON, MK_LBUTTON);
    ASSERT_NE(source, nullptr);
    source->AddRef();
    struct Case {
        IUnknown* object;
        const IID* own;
        const IID* other;
        // data starts at 2: the test's reference and the enumerator's.
        ULONG refs;  // held before the case
        const char* name;
    } cases[] = {
        {data, &IID_IDataObject, &IID_IDropTarget, 2, "data object and its enumerator's"},
        {walk, &IID_IEnumFORMATETC, &IID_IDataObject, 1, "enumerator"},
        {target, &IID_IDropTarget, &IID_IDropSource, 1, "drop target"},
        {source, &IID_IDropSource, &IID_IDropTarget, 1, "drop source"},
    };
    for (const Case& c : cases) {
        void* found = nullptr;
        ASSERT_EQ(c.object->QueryInterface(*c.own, &found), S_OK) << c.name;
        // The answer is the object's own pointer, for IUnknown too, so each object has a single
        // identity.
        EXPECT_EQ(found, static_cast<void*>(c.object)) << c.name;
        EXPECT_EQ(c.object->Release(), c.refs) << c.name << ": the answer held one reference more";
        found = nullptr;
        ASSERT_EQ(c.object->QueryInterface(IID_IUnknown, &found), S_OK) << c.name;
        EXPECT_EQ(found, static_cast<void*>(c.object)) << c.name;
        EXPECT_EQ(c.object->Release(), c.refs) << c.name;
        found = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.object->QueryInterface(*c.other, &found), E_NOINTERFACE) << c.name;
        EXPECT_EQ(found, nullptr) << c.name;
        EXPECT_EQ(c.object->QueryInterface(*c.own, nullptr), E_POINTER) << c.name;
        // AddRef returning refs + 1 shows that the failed and null-pointer queries added no
        // reference.
        EXPECT_EQ(c.object->AddRef(), c.refs + 1) << c.name << ": failed answers hold nothing";
        EXPECT_EQ(c.object->Release(), c.refs) << c.name;
    }
    // This leaves only the enumerator's reference; releasing walk then frees both.
    EXPECT_EQ(data->Release(), 1u) << "the enumerator holds the data object";
    EXPECT_EQ(walk->Release(), 0u);
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(source->Release(), 0u);
}

// A whole drag through OLE from a window onto itself: the drop arrives
// with the source's data, the answer is the drop's effect, and every
// object is freed once DoDragDrop returns; Esc cancels.
TEST_F(DragDropObjects, AWholeDragDropsOrCancelsAndFreesEveryObject) {
    // OLE must be initialised on this thread for drop-target registration and DoDragDrop.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    RECT place{100, 100, 300, 300};
    TestWindow both(&place);
    const UINT formats[] = {kFormatA};
    ASSERT_TRUE(RegisterWindowDropTarget(both.window, kMessage, formats, 1));
    EXPECT_FALSE(RegisterWindowDropTarget(both.window, kMessage, formats, 1)) << "registered already";
    // registered counts the target made by the first registration; the refused second one must add
    // nothing.
    int registered = drag_objects_alive;
    DWORD dropped = 0;
    both.handler = [&](WPARAM which, LPARAM lparam) {
        // The data object was given kMessage + 1, so its requests arrive with bit 0x10000 set and
        // the format in the low bits.
        if (which & 0x10000) {  // the data object asks for the data
            reinterpret_cast<DataRequest*>(lparam)->data = block_of(42);
            return;
        }
        auto* event = reinterpret_cast<DropEvent*>(lparam);
        event->effect = DROPEFFECT_COPY;
        if (which == DROP_DROP && event->data) {
            dropped = *static_cast<DWORD*>(GlobalLock(event->data));
            GlobalUnlock(event->data);
        }
    };
    BYTE keys[256] = {};
    SetKeyboardState(keys);  // no button down: the drag drops at once
    // The centre of the 100-to-300 square, so the drop lands on the registered window.
    SetCursorPos(200, 200);
    EXPECT_EQ(DoWindowDragDrop(both.window, kMessage + 1, formats, 1, DROPEFFECT_COPY | DROPEFFECT_MOVE),
              DROPEFFECT_COPY);
    EXPECT_EQ(dropped, 42u);
    // The count is back to registered: the data object and the drop source were freed when
    // DoWindowDragDrop returned, while the registered target stays.
    EXPECT_EQ(drag_objects_alive, registered);

    // With the left button down the drag does not drop at once. The posted Esc key-down cancels
    // it, which DoWindowDragDrop reports as -1.
    keys[VK_LBUTTON] = 0x80;
    SetKeyboardState(keys);
    PostMessageA(both.window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(DoWindowDragDrop(both.window, kMessage + 1, formats, 1, DROPEFFECT_COPY), -1);
    EXPECT_EQ(drag_objects_alive, registered);
    // Clears the button so the faked keyboard state does not carry into later tests.
    keys[VK_LBUTTON] = 0;
    SetKeyboardState(keys);
    // Revoking releases the target, bringing the count back to the fixture's snapshot.
    EXPECT_EQ(RevokeWindowDropTarget(both.window), S_OK);
    EXPECT_EQ(drag_objects_alive, alive) << "revoking frees the target";
    OleUninitialize();
}

TEST_F(DragDropObjects, QueryContinueDragGoesOnDropsOrCancels) {
    // Escape cancels, as does pressing a button that was not down at the start, while releasing
    // the drag button drops; Shift and Control do not matter. In the last row both buttons start
    // down, so the left button still being down is no cancel, and the right button's release
    // drops.
    struct Case {
        DWORD initial, button;
        BOOL escape;
        DWORD keys;
        HRESULT expected;
    } cases[] = {
        {MK_LBUTTON, MK_LBUTTON, FALSE, MK_LBUTTON, S_OK},
        {MK_LBUTTON, MK_LBUTTON, TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {MK_LBUTTON, MK_LBUTTON, FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
        {MK_LBUTTON, MK_LBUTTON, FALSE, 0, DRAGDROP_S_DROP},
        {MK_LBUTTON, MK_LBUTTON, FALSE, MK_SHIFT | MK_CONTROL, DRAGDROP_S_DROP},
        {MK_RBUTTON, MK_RBUTTON, FALSE, MK_RBUTTON, S_OK},
        {MK_RBUTTON, MK_RBUTTON, FALSE, MK_RBUTTON | MK_LBUTTON, DRAGDROP_S_CANCEL},
        {MK_RBUTTON, MK_RBUTTON, FALSE, 0, DRAGDROP_S_DROP},
        // Both down at the start: neither cancels, the drag button decides.
        {MK_LBUTTON | MK_RBUTTON, MK_RBUTTON, FALSE, MK_LBUTTON, DRAGDROP_S_DROP},
    };
    for (const Case& c : cases) {
        IDropSource* source = drop_source_new(c.initial, c.button);
        ASSERT_NE(source, nullptr);
        source->AddRef();
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.expected)
            << c.initial << " " << c.button << " " << c.escape << " " << c.keys;
        // For a copy, GiveFeedback leaves the cursors to OLE's defaults.
        EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
        EXPECT_EQ(source->Release(), 0u);
    }
}

}  // namespace
