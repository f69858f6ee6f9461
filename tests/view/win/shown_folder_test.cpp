// The shown folder deleted or renamed from outside is not shown on: F5, the
// watcher and, while the watcher is on, the view's own look open the
// nearest existing ancestor. A start folder that names a file shows the
// desktop, as a typed one does.
#include "gui_fixture.h"

#include <functional>

#include "view/command_ids.h"

namespace {

std::string desktop_path() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path);
    return path;
}

class ShownFolder : public GuiTest {
protected:
    bool pump_until(const std::function<bool()>& done, int ms = 5000) {
        for (int waited = 0; waited < ms; waited += 20) {
            pump(main);
            if (done()) return true;
            Sleep(20);
        }
        return false;
    }
    bool shows(const std::string& path) const { return std::wstring(state->folderPath) == wide_text(path); }
    bool lists(const std::string& name) const {
        for (FolderItem* it : items())
            if (name == it->name) return true;
        return false;
    }
};

}  // namespace

TEST_F(ShownFolder, RefreshOfAFolderDeletedFromOutsideOpensItsParent) {
    const std::string inner = make_folder("inner");
    make_file("beside.dat", 10);
    start("", inner);
    ASSERT_TRUE(shows(inner));
    ASSERT_TRUE(RemoveDirectoryA(inner.c_str()));
    command(IDM_REFRESH);
    EXPECT_TRUE(shows(folder.path()));
    EXPECT_TRUE(lists("beside.dat"));
    EXPECT_EQ(title(), folder.path().substr(folder.path().rfind('\\') + 1));
}

TEST_F(ShownFolder, WithTheWatcherOnAFolderRenamedFromOutsideGivesWayToItsParent) {
    const std::string inner = make_folder("inner");
    start_with_ini("[window]\r\nFolderSpecial=-1\r\nFolder=" + inner + "\r\nCheckFolder=1\r\n");
    ASSERT_TRUE(shows(inner));
    ASSERT_TRUE(MoveFileA(inner.c_str(), folder.file("renamed").c_str()));
    EXPECT_TRUE(pump_until([&] { return shows(folder.path()); }));
    EXPECT_TRUE(lists("renamed"));
}

TEST_F(ShownFolder, AStartFolderThatNamesAFileShowsTheDesktop) {
    make_file("a.jpg", 10);
    start("", folder.file("a.jpg"));
    EXPECT_NE(state->listing->folder, nullptr) << "a folder is listed";
    EXPECT_NE(title(), "a.jpg");
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(desktop_path()));
    close_main();
    const std::string ini = read_text_file(ini_path());
    EXPECT_EQ(ini.find("a.jpg"), std::string::npos) << ini;
}
