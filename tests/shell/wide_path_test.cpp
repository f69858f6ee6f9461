// The form in which a path of any length reaches the file system's own
// calls.
#include "shell/wide_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Wide = std::basic_string<WCHAR>;

Wide wide(const std::u16string& text) { return Wide(text.begin(), text.end()); }

Wide form_of(const Wide& path) {
    const std::vector<WCHAR> form = long_path_form(path.c_str());
    return form.empty() ? wide(u"(none)") : Wide(form.data());
}

}  // namespace

TEST(WidePath, LongPathsTakeTheirWholeForm) {
    const Wide folder = wide(u"C:\\") + Wide(250, WCHAR('d'));
    const Wide share = wide(u"\\\\server\\share\\") + Wide(250, WCHAR('s'));
    EXPECT_EQ(form_of(wide(u"C:\\a.jpg")), wide(u"C:\\a.jpg")) << "short paths stay as they are";
    EXPECT_EQ(form_of(Wide(MAX_PATH - 4, WCHAR('x')).insert(0, wide(u"C:\\"))).size(), std::size_t(MAX_PATH - 1));
    EXPECT_EQ(form_of(folder + wide(u"\\IMG_1234.jpg.xmp")), wide(u"\\\\?\\") + folder + wide(u"\\IMG_1234.jpg.xmp"));
    EXPECT_EQ(form_of(share), wide(u"\\\\?\\UNC\\server\\share\\") + Wide(250, WCHAR('s')));
    EXPECT_EQ(form_of(wide(u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}")), wide(u"(none)"));
    EXPECT_EQ(form_of(wide(u"\\\\?\\C:\\x")), wide(u"(none)")) << "no second prefix";
}
