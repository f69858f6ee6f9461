// A host's reply is outside input: where it says the blocks lie is checked
// against the mapping before a byte is read. (What the blocks themselves
// may claim is tested with the real plug-in, through its host.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/plugin_reply.h"

namespace {

// A 2 x 2 24-bit picture as a plug-in delivers it: a 40-byte header, then
// 16 bytes of rows, in one view.
std::vector<BYTE> picture_view() {
    std::vector<BYTE> view(40 + 16, 0);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(view.data(), &header, sizeof header);
    for (int i = 0; i < 16; ++i) view[std::size_t(40 + i)] = BYTE(i + 1);
    return view;
}

PluginReply reply(std::int32_t result, std::uint64_t info_bytes, std::uint64_t pixel_bytes) {
    PluginReply r{};
    r.result = result;
    r.info_bytes = info_bytes;
    r.pixel_bytes = pixel_bytes;
    return r;
}

TEST(PluginReply, TheBlocksMustLieInsideTheView) {
    const std::vector<BYTE> view = picture_view();
    struct Case {
        const char* name;
        PluginReply reply;
        bool read;
    };
    const Case cases[] = {
        {"as delivered", reply(plugin_reply_picture, 40, 16), true},
        {"no picture said", reply(plugin_reply_none, 40, 16), false},
        {"an unknown result", reply(77, 40, 16), false},
        {"pixels past the view", reply(plugin_reply_picture, 40, 17), false},
        {"an info block past the view", reply(plugin_reply_picture, 57, 0), false},
        {"sizes whose sum wraps", reply(plugin_reply_picture, 40, UINT64_MAX - 39), false},
        {"an info block of all memory", reply(plugin_reply_picture, UINT64_MAX, 16), false},
        {"rows cut short", reply(plugin_reply_picture, 40, 15), false},
        {"a header cut short", reply(plugin_reply_picture, 39, 16), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginPicture picture{};
        EXPECT_EQ(plugin_reply_check_picture(c.reply, view.data(), view.size(), &picture) == 1, c.read);
        if (!c.read) continue;
        // The pixels are read where they lie.
        EXPECT_EQ(picture.pixels, view.data() + 40);
        EXPECT_EQ(picture.pixel_bytes, 16u);
        PackedDib packed = plugin_picture_pack(picture);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(packed_dib_header(packed)->biWidth, 2);
        EXPECT_EQ(packed_dib_header(packed)->biSizeImage, 16u);
        EXPECT_EQ(std::vector<BYTE>(packed_dib_pixels(packed), packed_dib_pixels(packed) + 16),
                  std::vector<BYTE>(view.begin() + 40, view.end()));
        GlobalFree(packed);
    }
    PluginPicture picture{};
    EXPECT_EQ(plugin_reply_check_picture(reply(plugin_reply_picture, 40, 16), nullptr, 0, &picture), 0);
}

}  // namespace
