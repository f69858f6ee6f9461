// Files between the view and other programs: copy, cut and paste through
// the clipboard; the view as drop target (its target's methods called
// directly, as OLE calls them); the data a drag out of the view offers.
#include "gui_fixture.h"

#include <shlobj.h>

#include <cstring>
#include <functional>

#include "support/clipboard_holder.h"
#include "support/modal_answer.h"
#include "transfer/clipboard.h"
#include "transfer/drag_drop.h"
#include "transfer/path_list.h"
#include "view/command_ids.h"
#include "view/view_drag_drop.h"

namespace {

// Any path the system can report attributes for counts, a folder as well as a file; a path it
// cannot reach counts as missing.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void empty_clipboard() {
    // Clears what an earlier test or step left, so ClipboardPreferredEffect and ClipboardGetFiles
    // read only what the code under test puts there; the assertion stops the test when another
    // program holds the clipboard open.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// The system gives the same id for the same name every time, so this id matches the format the
// view registers and offers.
UINT shell_idlist_format() { return RegisterClipboardFormatA("Shell IDList Array"); }

// A drag source in another program: a message-only window that answers
// each data request with what make gives for the format.
class Source {
public:
    // Every Source after the first fails RegisterClassA because the class already exists; windows
    // still get created with it, and all of them share the same static proc.
    explicit Source(std::function<HGLOBAL(UINT)> make) : make_(std::move(make)) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "korvane_test_source";
        RegisterClassA(&windowClass);
        // A message-only window is never shown and takes no input; it only answers messages sent
        // to it, here the data object's requests.
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
        // Messages sent during CreateWindowExA arrive before this pointer is stored, which is why
        // proc checks self for null.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Source() {
        // Releases the reference that offer took before the window that answers the data object's
        // requests is destroyed.
        if (data) data->Release();
        DestroyWindow(window_);
    }
    // The data object offering formats.
    IDataObject* offer(std::initializer_list<UINT> formats) {
        std::vector<UINT> list(formats);
        // The data object asks this window for each format's data with WM_APP + 1, passing the
        // format in wparam and a DataRequest in lparam; proc answers these requests.
        data = data_object_new(window_, WM_APP + 1, list.data(), int(list.size()));
        data->AddRef();
        return data;
    }
    IDataObject* data = nullptr;

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = reinterpret_cast<Source*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && message == WM_APP + 1) {
            // A make that returns nullptr leaves the request empty, so that format gives no data.
            reinterpret_cast<DataRequest*>(lparam)->data = self->make_(UINT(wparam));
            return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }
    std::function<HGLOBAL(UINT)> make_;
    HWND window_ = nullptr;
};

HGLOBAL text_block(const char* text) {
    // The extra byte holds the terminator; a moveable block must be locked to get a pointer to
    // write through.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::strcpy(static_cast<char*>(GlobalLock(block)), text);
    GlobalUnlock(block);
    return block;
}

class ViewTransfer : public GuiTest {
protected:
    // The view's own drop target, as RegisterViewDropTarget makes it.
    IDropTarget* view_target() {
        const UINT formats[] = {CF_TEXT, CF_HDROP, shell_idlist_format()};
        // The target turns each OLE call into a UM_DROPTARGET message to the view, so the tests
        // drive the view's own drop handling without a real drag.
        IDropTarget* target = drop_target_new(view, UM_DROPTARGET, formats, 3);
        // The test holds this reference and releases it with target->Release() at its end.
        target->AddRef();
        return target;
    }
    // The screen point of a client point of the view, with the main window
    // above every other window of the test run.
    POINTL screen(POINT client) {
        // Keeps windows of other programs from covering the view, so a screen point taken over a
        // cell really lies over that cell.
        SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ClientToScreen(view, &client);
        return POINTL{client.x, client.y};
    }
};

TEST_F(ViewTransfer, CopyPastesACopyOnceAndCutPastesAMove) {
    make_file("in.dat", 10);
    TempDir other;
    start();
    // The single item is the current one, and it is what the copy acts on.
    ASSERT_EQ(items().size(), 1u);
    empty_clipboard();
    command(IDM_COPY);
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_COPY));
    // The view moves to the destination folder, while the clipboard still names folder's in.dat.
    OpenFolder(view, {.path = wide_text(other.path()).c_str()}, OPEN_BY_PATH);
    // A right drag over the view before the paste does not bring the menu.
    state->rightDrag = 1;
    bool menuShown = false;
    {
        // Any modal window that comes up during the paste, such as the right-drag menu, is
        // recorded and closed with EndMenu so the test cannot hang.
        ModalAnswer answer([&](HWND) {
            menuShown = true;
            EndMenu();
        });
        command(IDM_PASTE);
    }
    EXPECT_FALSE(menuShown);
    EXPECT_TRUE(exists(other.file("in.dat")));
    EXPECT_TRUE(exists(folder.file("in.dat")));
    EXPECT_EQ(ClipboardGetFiles(), nullptr) << "a paste empties the clipboard";
    // So a second paste has nothing to copy.
    ASSERT_TRUE(DeleteFileA(other.file("in.dat").c_str()));
    command(IDM_PASTE);
    EXPECT_FALSE(exists(other.file("in.dat")));

    // The view returns to folder so that the cut takes in.dat from there.
    OpenFolder(view, {.path = wide_text(folder.path()).c_str()}, OPEN_BY_PATH);
    command(IDM_CUT);
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_MOVE));
    OpenFolder(view, {.path = wide_text(other.path()).c_str()}, OPEN_BY_PATH);
    command(IDM_PASTE);
    EXPECT_TRUE(exists(other.file("in.dat")));
    EXPECT_FALSE(exists(folder.file("in.dat")));
}

TEST_F(ViewTransfer, WithoutACurrentItemOrWithABusyClipboardNothingChanges) {
    TempDir other;
    ASSERT_TRUE(write_file_bytes(other.file("kept.dat"), Bytes(3, 1)));
    start();
    // The view's folder is empty, because kept.dat lies in other, so there is no current item for
    // the cut to act on.
    ASSERT_EQ(state->currentItem, nullptr);
    // Each path ends with one L'\0' and the list with another. The wstring holds both as content,
    // so c_str() gives the double-null list that a file list needs.
    std::wstring list = wide_text(other.file("kept.dat")) + L'\0' + L'\0';
    ASSERT_TRUE(ClipboardPutFiles(list.c_str(), DROPEFFECT_COPY));
    command(IDM_CUT);
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_COPY)) << "no item: the clipboard stays";

    // Another program holds the clipboard open: paste neither copies nor
    // empties it.
    {
        // The holder keeps the clipboard open for its lifetime, so the paste cannot open it.
        ClipboardHolder holder;
        command(IDM_PASTE);
    }
    EXPECT_FALSE(exists(folder.file("kept.dat")));
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_COPY));
    empty_clipboard();
}

TEST_F(ViewTransfer, FilesDraggedOverTheViewShowCopyMarkTheCellAndCopyOnDrop) {
    make_files(3);
    TempDir source;
    ASSERT_TRUE(write_file_bytes(source.file("in.dat"), Bytes(5, 1)));
    start();
    // Fixing the client size fixes where cell_point(2) falls. The point (300, 350) is used as
    // space outside every cell.
    set_view_client(420, 400);
    empty_clipboard();
    std::wstring list = wide_text(source.file("in.dat")) + L'\0' + L'\0';
    Source files([&](UINT format) { return format == CF_HDROP ? BuildDropFiles(list.c_str()) : nullptr; });
    IDataObject* data = files.offer({CF_HDROP});
    IDropTarget* target = view_target();
    // 7 is DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK (1 | 2 | 4): the source allows all
    // three. The value is reset before each call because each call writes its answer into effect.
    DWORD effect = 7;
    POINTL onItem = screen(cell_point(2));
    POINTL empty = screen(POINT{300, 350});
    EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, onItem, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE)) << "the first drag enter of a new target";
    effect = 7;
    target->DragOver(MK_LBUTTON, onItem, &effect);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(state->dropHoverItem, item(2));
    // A left-button drag does not count as a right drag.
    EXPECT_EQ(state->rightDrag, 0);
    target->DragLeave();
    EXPECT_EQ(state->dropHoverItem, nullptr);

    effect = 7;
    target->DragEnter(data, MK_LBUTTON, empty, &effect);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY)) << "what the last drag over left";
    target->DragOver(MK_LBUTTON, empty, &effect);
    EXPECT_EQ(state->dropHoverItem, nullptr);
    effect = 7;
    // Dropped on empty space, the file is copied into the shown folder, and the source keeps its
    // file.
    EXPECT_EQ(target->Drop(data, MK_LBUTTON, empty, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_TRUE(exists(folder.file("in.dat")));
    EXPECT_TRUE(exists(source.file("in.dat")));
    target->Release();
}

TEST_F(ViewTransfer, OnlyTextAndFileListsOverTheViewItselfAreTaken) {
    make_files(3);
    start();
    set_view_client(420, 400);
    IDropTarget* target = view_target();
    POINTL onItem = screen(cell_point(1));
    RECT status{};
    GetWindowRect(frame.statusBar, &status);
    // The middle of the status bar is in the main window but outside the view.
    POINTL onStatus{(status.left + status.right) / 2, (status.top + status.bottom) / 2};
    struct Case {
        const char* what;
        std::initializer_list<UINT> offered;
        POINTL point;
        DWORD keys;
        DWORD effect;
        int rightDrag;
    } cases[] = {
        {"text: copy or link", {CF_TEXT}, onItem, MK_LBUTTON, DROPEFFECT_COPY | DROPEFFECT_LINK, 0},
        {"a shell item list alone: no drop", {shell_idlist_format()}, onItem, MK_LBUTTON, DROPEFFECT_NONE, 0},
        {"files over the status bar: no drop", {CF_HDROP}, onStatus, MK_LBUTTON, DROPEFFECT_NONE, 0},
        {"the right button marks a right drag", {CF_HDROP}, onItem, MK_RBUTTON, DROPEFFECT_COPY, 1},
    };
    for (const Case& c : cases) {
        Source source([&](UINT format) {
            if (format == CF_TEXT) return text_block("dropped text");
            if (format == CF_HDROP) return BuildDropFiles(L"C:\\none.dat\0");
            // Any other format, such as the shell item list, gets a zeroed block of 64 bytes.
            return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
        });
        IDataObject* data = source.offer(c.offered);
        DWORD effect = 7;
        target->DragEnter(data, c.keys, c.point, &effect);
        effect = 7;
        target->DragOver(c.keys, c.point, &effect);
        EXPECT_EQ(effect, c.effect) << c.what;
        EXPECT_EQ(state->rightDrag, c.rightDrag) << c.what;
        // A cell is marked only while the drag would be taken; DROPEFFECT_NONE is 0, so a refused
        // case expects no mark.
        EXPECT_EQ(state->dropHoverItem, c.effect ? item(1) : nullptr) << c.what;
        target->DragLeave();
    }
    // A drop of text changes nothing and leaves no cell marked.
    Source text([&](UINT) { return text_block("dropped text"); });
    IDataObject* data = text.offer({CF_TEXT});
    DWORD effect = 7;
    target->DragEnter(data, MK_LBUTTON, onItem, &effect);
    target->DragOver(MK_LBUTTON, onItem, &effect);
    EXPECT_EQ(state->dropHoverItem, item(1));
    effect = 7;
    // The drop of text answers copy or link yet adds no item; the count below stays at 3.
    target->Drop(data, MK_LBUTTON, onItem, &effect);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY | DROPEFFECT_LINK));
    EXPECT_EQ(state->dropHoverItem, nullptr);
    EXPECT_EQ(items().size(), 3u);
    target->Release();
}

TEST_F(ViewTransfer, ADragOutOfTheViewOffersTheCurrentItemAsFilesAndAsAnItemList) {
    make_file("only.dat", 10);
    start();
    ASSERT_NE(state->currentItem, nullptr);
    DataRequest request{nullptr};
    // The view answers UM_DRAGSOURCE the same way Source answers WM_APP + 1: the format in wparam,
    // and the DataRequest in lparam to fill.
    SendMessageA(view, UM_DRAGSOURCE, CF_HDROP, reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(request.data, nullptr);
    HGLOBAL list = ReadDropFiles(request.data);
    const BYTE* header = static_cast<const BYTE*>(GlobalLock(request.data));
    // A DROPFILES header holds pFiles (4 bytes), pt (8) and fNC (4), so fWide starts at byte 16.
    // Its lowest byte is 1 for wide names.
    EXPECT_EQ(header[16], 1) << "UTF-16 names";
    GlobalUnlock(request.data);
    // The block the view gave belongs to the caller, which frees it.
    GlobalFree(request.data);
    ASSERT_NE(list, nullptr);
    // The wstring stops at the first name's terminator, so this compares only the first name.
    EXPECT_EQ(std::wstring(static_cast<const WCHAR*>(GlobalLock(list))), wide_text(folder.file("only.dat")));
    GlobalUnlock(list);
    GlobalFree(list);

    request.data = nullptr;
    SendMessageA(view, UM_DRAGSOURCE, shell_idlist_format(), reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(request.data, nullptr);
    // A Shell IDList Array block begins with a UINT that counts the items, not counting the parent
    // folder's entry.
    EXPECT_EQ(*static_cast<const UINT*>(GlobalLock(request.data)), 1u) << "one item";
    GlobalUnlock(request.data);
    GlobalFree(request.data);

    request.data = nullptr;
    SendMessageA(view, UM_DRAGSOURCE, CF_TEXT, reinterpret_cast<LPARAM>(&request));
    // CF_TEXT is not among the formats a drag out of the view offers.
    EXPECT_EQ(request.data, nullptr);
    // Outside the file system, and for a drive, there is nothing to offer.
    command(IDM_GO_MYCOMPUTER);
    ASSERT_NE(state->currentItem, nullptr);
    // request.data is still null from the text request, so a null after this call means the view
    // gave nothing.
    SendMessageA(view, UM_DRAGSOURCE, CF_HDROP, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(request.data, nullptr);
}

// A drop does what its cursor showed: a copy, a move with Shift, a shortcut
// with Ctrl+Shift, or what the source allows; whatever the clipboard holds.
// Only a paste reads the clipboard's preference.
TEST_F(ViewTransfer, TheDropDoesWhatTheDragShowedWhateverTheClipboardHolds) {
    TempDir source;
    start();
    set_view_client(420, 400);
    // A cut from earlier waits on the clipboard.
    ASSERT_TRUE(ClipboardPutFiles(L"C:\\earlier.dat\0", DROPEFFECT_MOVE));
    IDropTarget* target = view_target();
    const POINTL empty = screen(POINT{300, 350});
    struct Case {
        const char* name;
        // allowed is what the source permits, and shown is the cursor's answer. In the move-only
        // case a plain drag shows move because copy is not allowed.
        DWORD keys, allowed, shown;
        bool source_stays, copy_arrives;
    } cases[] = {
        {"plain.dat", MK_LBUTTON, 7, DROPEFFECT_COPY, true, true},
        {"ctrl.dat", MK_LBUTTON | MK_CONTROL, 7, DROPEFFECT_COPY, true, true},
        {"shift.dat", MK_LBUTTON | MK_SHIFT, 7, DROPEFFECT_MOVE, false, true},
        {"link.dat", MK_LBUTTON | MK_CONTROL | MK_SHIFT, 7, DROPEFFECT_LINK, true, false},
        {"move-only.dat", MK_LBUTTON, DROPEFFECT_MOVE, DROPEFFECT_MOVE, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case drops its own file, so the results of one case cannot affect another's checks.
        ASSERT_TRUE(write_file_bytes(source.file(c.name), Bytes(4, 2)));
        const std::wstring list = wide_text(source.file(c.name)) + L'\0' + L'\0';
        Source files([&](UINT format) { return format == CF_HDROP ? BuildDropFiles(list.c_str()) : nullptr; });
        IDataObject* data = files.offer({CF_HDROP});
        DWORD effect = c.allowed;
        target->DragEnter(data, c.keys, empty, &effect);
        effect = c.allowed;
        target->DragOver(c.keys, empty, &effect);
        EXPECT_EQ(effect, c.shown) << "the cursor";
        effect = c.allowed;
        // The button is up at the drop; the modifiers are still down.
        target->Drop(data, c.keys & ~DWORD(MK_LBUTTON), empty, &effect);
        EXPECT_EQ(effect, c.shown) << "the answer to the drop";
        EXPECT_EQ(exists(source.file(c.name)), c.source_stays);
        // The Ctrl+Shift case leaves its file in place and makes no copy of that name; a shortcut
        // arrives instead.
        EXPECT_EQ(exists(folder.file(c.name)), c.copy_arrives);
    }
    target->Release();
    // The Ctrl+Shift drop made a shortcut to its file.
    WIN32_FIND_DATAA found{};
    // The wildcard accepts any text between the file's name and the .lnk ending.
    HANDLE search = FindFirstFileA(folder.file("link.dat*.lnk").c_str(), &found);
    EXPECT_NE(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_MOVE)) << "a drop leaves the clipboard alone";
    empty_clipboard();
}

}  // namespace

namespace {

// A registration that fails (here: the view is registered already; in the
// program, OLE that did not start) says so and changes nothing else.
TEST_F(ViewTransfer, AFailedRegistrationSaysSoInAMessageBox) {
    make_files(1);
    start();
    std::string text, caption;
    {
        ModalAnswer answer([&](HWND box) {
            caption = ModalAnswer::text_of(box, -1);
            text = ModalAnswer::text_of(box, 0xFFFF);  // the message box's text control
            // Closing the box lets RegisterViewDropTarget return, so its result can be checked.
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        // start() has already registered the view, so this second registration fails and returns
        // 0.
        EXPECT_EQ(RegisterViewDropTarget(view), 0);
    }
    // ドロップターゲットの登録に失敗しました。
    EXPECT_EQ(text, "\x83\x68\x83\x8d\x83\x62\x83\x76\x83\x5e\x81\x5b\x83\x51\x83\x62\x83\x67\x82\xcc\x93\x6f"
                    "\x98\x5e\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42");
    EXPECT_EQ(caption, "Error");
    // The failure leaves the view's items as they were.
    EXPECT_EQ(items().size(), 1u);
}

}  // namespace
