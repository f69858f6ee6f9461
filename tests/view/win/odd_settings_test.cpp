// Settings a hand-edited file can hold that the view cannot use are replaced
// by their defaults at start, so the view works and the file heals at exit.
#include "gui_fixture.h"

#include "settings/font_text.h"
#include "view/command_ids.h"

namespace {

class OddSettings : public GuiTest {};

}  // namespace

TEST_F(OddSettings, SizesAndFontTheGridRefusesGoBackToTheirDefaults) {
    struct Case {
        const char* lines;
        int icon;
        int space;
        bool default_font;
    } cases[] = {
        {"[size]\r\nIconSizeX=100000\r\nIconSizeY=100000\r\n", 32, 10, false},
        {"[size]\r\nIconSizeX=0\r\nIconSizeY=64\r\n", 32, 10, false},
        {"[size]\r\nIconSpace=-2147483648\r\n", 32, 10, false},
        {"[font]\r\nTextLogFont=-2147483648,0,0,0,400,0,0,0,128,1,2,1,1,\"Arial\"\r\n", 32, 10, true},
        // Each value in range, the cell too high: the space goes first.
        {"[size]\r\nIconSizeX=4096\r\nIconSizeY=4096\r\nIconSpace=4096\r\n", 4096, 10, false},
        // Usable values stay as they are.
        {"[size]\r\nIconSizeX=80\r\nIconSizeY=80\r\nIconSpace=-4\r\n", 80, -4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        start(std::string("[window]\r\n") + c.lines);
        EXPECT_EQ(settings.IconSizeX, c.icon);
        EXPECT_EQ(settings.IconSizeY, c.icon);
        EXPECT_EQ(settings.IconSpace, c.space);
        LOGFONTA fallback{};
        default_font(&fallback);
        if (c.default_font) {
            EXPECT_EQ(settings.TextLogFont.lfHeight, fallback.lfHeight);
        }
        Grid grid{};
        EXPECT_TRUE(ComputeGrid(view, &grid));
        close_main();
    }
}

TEST_F(OddSettings, RepairedSizeStepsAndHealsTheFile) {
    make_files(2);
    start("[size]\r\nIconSizeX=100000\r\nIconSizeY=100000\r\n");
    // A step from the repaired size; from the bad one it would be refused.
    command(IDM_ICON_LARGER);
    EXPECT_EQ(settings.IconSizeX, 48);
    EXPECT_EQ(settings.IconSizeY, 48);
    close_main();
    const std::string ini = read_text_file(ini_path());
    EXPECT_NE(ini.find("\nIconSizeX=48\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\nIconSizeY=48\r\n"), std::string::npos) << ini;
}

TEST_F(OddSettings, StartFolderThatNamesNothingOpensTheDesktop) {
    start_with_ini("[window]\r\nFolderSpecial=9999\r\nCheckFolder=0\r\n");
    ASSERT_NE(state->listing->pidl, nullptr);
    EXPECT_EQ(state->listing->pidl->mkid.cb, 0);  // the desktop
    EXPECT_EQ(state->specialFolder, CSIDL_DESKTOP);
    EXPECT_NE(title(), "Korvane");
}
