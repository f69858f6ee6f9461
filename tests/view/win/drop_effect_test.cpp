// A drop does what its cursor showed: files dragged over the view show a
// copy, a move with Shift, a shortcut with Ctrl+Shift or Alt, or what the
// source allows; the left-button drop onto a folder does exactly that,
// whatever the clipboard holds. Only a paste reads the clipboard's
// preference. The view's drop target is called as OLE calls it.
#include "gui_fixture.h"

#include <shlobj.h>

#include "transfer/clipboard.h"
#include "transfer/drag_drop.h"
#include "view/command_ids.h"
#include "view/view_drag_drop.h"

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A source in another program offering one file list.
class FileSource {
public:
    explicit FileSource(const std::wstring& list) : list_(list) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "korvane_test_file_source";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        const UINT formats[] = {CF_HDROP};
        data = data_object_new(window_, WM_APP + 1, formats, 1);
        data->AddRef();
    }
    ~FileSource() {
        data->Release();
        DestroyWindow(window_);
    }
    IDataObject* data = nullptr;

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = reinterpret_cast<FileSource*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && message == WM_APP + 1 && wparam == CF_HDROP) {
            reinterpret_cast<DataRequest*>(lparam)->data = BuildDropFiles(self->list_.c_str());
            return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }
    std::wstring list_;
    HWND window_ = nullptr;
};

class DropEffect : public GuiTest {
protected:
    IDropTarget* view_target() {
        const UINT formats[] = {CF_TEXT, CF_HDROP, RegisterClipboardFormatA("Shell IDList Array")};
        IDropTarget* target = drop_target_new(view, UM_DROPTARGET, formats, 3);
        target->AddRef();
        return target;
    }
    POINTL empty_space() {
        SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        POINT client{300, 350};
        ClientToScreen(view, &client);
        return POINTL{client.x, client.y};
    }
};

}  // namespace

TEST_F(DropEffect, TheDropDoesWhatTheDragShowedWhateverTheClipboardHolds) {
    TempDir source;
    start();
    set_view_client(420, 400);
    // A cut from earlier waits on the clipboard.
    ASSERT_TRUE(ClipboardPutFiles(L"C:\\earlier.dat\0", DROPEFFECT_MOVE));
    IDropTarget* target = view_target();
    const POINTL point = empty_space();
    struct Case {
        const char* name;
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
        ASSERT_TRUE(write_file_bytes(source.file(c.name), Bytes(4, 2)));
        FileSource files(wide_text(source.file(c.name)) + L'\0' + L'\0');
        DWORD effect = c.allowed;
        target->DragEnter(files.data, c.keys, point, &effect);
        effect = c.allowed;
        target->DragOver(c.keys, point, &effect);
        EXPECT_EQ(effect, c.shown) << "the cursor";
        effect = c.allowed;
        // The button is up at the drop; the modifiers are still down.
        target->Drop(files.data, c.keys & ~DWORD(MK_LBUTTON), point, &effect);
        EXPECT_EQ(effect, c.shown) << "the answer to the drop";
        EXPECT_EQ(exists(source.file(c.name)), c.source_stays);
        EXPECT_EQ(exists(folder.file(c.name)), c.copy_arrives);
    }
    target->Release();
    // The Ctrl+Shift drop made a shortcut to its file.
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(folder.file("link.dat*.lnk").c_str(), &found);
    EXPECT_NE(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_MOVE)) << "a drop leaves the clipboard alone";
}
