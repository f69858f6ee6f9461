// Exif orientation: each of the eight is turned upright before the fit, so
// a thumbnail equals the scaler's result from the decoded picture turned by
// a plain routine here; broken or hostile Exif blocks count as none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exif_block.h"
#include "jpeg_encoder.h"
#include "png_encoder.h"
#include "webp_encoder.h"
#include "pictures/dib_decoder.h"
#include "pictures/exif_orientation.h"
#include "pictures/picture_loader.h"
#include "pictures/resampler.h"
#include "support/test_support.h"

namespace {

// Pixels top row first, as a person reads them.
struct Picture {
    // Rows are stored one after another, width pixels each, so pixel (x, y) sits at index y *
    // width + x; the vector must hold exactly width * height entries for at() to stay in range.
    int width = 0, height = 0;
    std::vector<RGBQUAD> pixels;
    // y is widened to std::size_t before the multiply, so the index is computed in size_t rather
    // than int.
    RGBQUAD& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    const RGBQUAD& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// The top-left width x height part of a packed DIB.
Picture top_left_of(const void* block, std::size_t bytes, int width, int height) {
    DibDecoder decoder;
    EXPECT_TRUE(dib_decoder_open(block, bytes, &decoder));
    Picture picture{width, height, std::vector<RGBQUAD>(std::size_t(width) * height)};
    // Decoder row y is written straight into picture row y, width pixels from its start, so the
    // rows keep the order dib_decode_row gives them, and only the top-left width x height part of
    // the block is taken.
    for (int y = 0; y < height; ++y) dib_decode_row(decoder, y, width, &picture.at(0, y));
    return picture;
}

// The orientations as the Exif standard words them: where the stored
// picture's first row and first column are to be seen.
enum Side { Top, Bottom, Left, Right };
// The table is indexed directly by the Exif orientation value 1 to 8, and entry 0 is an empty
// filler so no offset is needed. For example kPlacement[6] is {Right, Top}: the stored first row
// is seen as the right-hand column and the stored first column as the top row.
struct Placement {
    Side first_row, first_column;
} const kPlacement[9] = {{}, {Top, Left}, {Top, Right}, {Bottom, Right}, {Bottom, Left},
                         {Left, Top},    {Right, Top}, {Right, Bottom}, {Left, Bottom}};

// Each stored pixel is moved to its upright place. When the first row is seen at the top or bottom
// the sides stay and rows or columns are only mirrored; otherwise width and height swap. For 6 on
// a 700 x 300 picture the result is 300 x 700, and stored (0, 0) lands at (299, 0), the top-right
// corner: a quarter turn clockwise.
Picture turned_upright(const Picture& stored, int orientation) {
    const Placement place = kPlacement[orientation];
    const bool rows_upright = place.first_row == Top || place.first_row == Bottom;
    Picture upright;
    upright.width = rows_upright ? stored.width : stored.height;
    upright.height = rows_upright ? stored.height : stored.width;
    // The pixel count is the same either way, since only the sides may swap.
    upright.pixels.resize(stored.pixels.size());
    for (int y = 0; y < stored.height; ++y) {
        for (int x = 0; x < stored.width; ++x) {
            int ux, uy;
            if (rows_upright) {
                uy = place.first_row == Top ? y : stored.height - 1 - y;
                ux = place.first_column == Left ? x : stored.width - 1 - x;
            } else {
                // Stored row y becomes upright column y when it is seen on the left, or column
                // height - 1 - y when it is seen on the right. Stored column x becomes upright row
                // x, or its mirror, in the same way.
                ux = place.first_row == Left ? y : stored.height - 1 - y;
                uy = place.first_column == Top ? x : stored.width - 1 - x;
            }
            upright.at(ux, uy) = stored.at(x, y);
        }
    }
    return upright;
}

// The scaler's thumbnail of the picture for the box, as its pixels.
Picture scaled(const Picture& picture, int box_width, int box_height) {
    // The block is 40 bytes of BITMAPINFOHEADER followed by 4 bytes per 32-bit pixel, with no
    // colour table. GPTR gives fixed, zero-filled memory, so any header field not set below stays
    // 0.
    PackedDib block = GlobalAlloc(GPTR, 40 + picture.pixels.size() * 4);
    BITMAPINFOHEADER* header = packed_dib_header(block);
    header->biSize = 40;
    header->biWidth = picture.width;
    header->biHeight = -picture.height;  // top-down, as the pixels are kept here
    header->biPlanes = 1;
    header->biBitCount = 32;
    std::memcpy(packed_dib_pixels(block), picture.pixels.data(), picture.pixels.size() * 4);
    const ThumbnailSize size = fit_into_box(picture.width, picture.height, box_width, box_height);
    HBITMAP bitmap = scale_packed_dib(block, picture.width, picture.height, size.width, size.height);
    GlobalFree(block);
    BITMAP bm{};
    EXPECT_TRUE(bitmap && GetObject(bitmap, sizeof bm, &bm));
    Picture result{size.width, size.height, std::vector<RGBQUAD>(std::size_t(size.width) * size.height)};
    // In memory the bitmap's bottom row comes first, so output row y is taken from memory row
    // size.height - 1 - y. Each row is size.width * 4 bytes, which at 32 bits a pixel is already a
    // whole number of DWORDs. The bitmap check in the loop leaves the result all zero when scaling
    // failed.
    for (int y = 0; bitmap && y < size.height; ++y) {
        std::memcpy(&result.at(0, y), static_cast<const BYTE*>(bm.bmBits) + std::size_t(size.height - 1 - y) * size.width * 4,
                    std::size_t(size.width) * 4);
    }
    if (bitmap) DeleteObject(bitmap);
    return result;
}

// The pixels of a 32-bit bitmap are copied into a Picture, with its bottom-up rows flipped as
// scaled() does. A null bitmap or a failed GetObject gives an empty 0 x 0 Picture.
Picture pixels_of(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return {};
    Picture result{int(bm.bmWidth), int(bm.bmHeight), std::vector<RGBQUAD>(std::size_t(bm.bmWidth) * bm.bmHeight)};
    for (int y = 0; y < result.height; ++y) {
        std::memcpy(&result.at(0, y), static_cast<const BYTE*>(bm.bmBits) + std::size_t(result.height - 1 - y) * result.width * 4,
                    std::size_t(result.width) * 4);
    }
    return result;
}

// Sizes are asserted first so the pixel loop never reads past the shorter vector. Every pixel that
// differs in blue, green or red is then counted, ignoring rgbReserved, so one failure reports the
// total rather than one failure per pixel.
void expect_same(const Picture& got, const Picture& expected) {
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.height, expected.height);
    int differing = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
        const RGBQUAD a = got.pixels[i], b = expected.pixels[i];
        differing += a.rgbBlue != b.rgbBlue || a.rgbGreen != b.rgbGreen || a.rgbRed != b.rgbRed;
    }
    EXPECT_EQ(differing, 0);
}

// The result is a quality-95 JPEG whose picture differs under every turn and mirror, so each
// orientation yields a picture of its own. For 700 x 300 the marked corner is x < 140 and y < 60.
Bytes pattern_jpeg(int width, int height) {
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.quality = 95;
    picture.pixel = [&](int x, int y, std::uint8_t* s) {
        // Red grows to the right, green downward; a bright block marks the top-left corner.
        const bool corner = x < width / 5 && y < height / 5;
        s[0] = std::uint8_t(x * 255 / width), s[1] = std::uint8_t(y * 255 / height), s[2] = corner ? 250 : 30;
    };
    return encode_jpeg(picture);
}

// Only the orientation is set; every other part of the TIFF layout stays at ExifLayout's defaults.
Bytes exif_with(int orientation) {
    ExifLayout layout;
    layout.orientation = std::uint16_t(orientation);
    return tiff_with_orientation(layout);
}

// The thumbnail make_thumbnail makes, its pixels and the sizes it reports.
struct Made {
    int width = 0, height = 0;
    Picture pixels;
};

// upright is passed straight to make_thumbnail as its last argument; the tests pass 0 to switch
// orientation off. The bitmap is copied and then deleted, so the returned Made owns no handle.
Made make(const std::string& path, int box_width, int box_height, int upright = 1) {
    ThumbnailResult result{};
    EXPECT_EQ(make_thumbnail(picture_path(path).c_str(), box_width, box_height, &result, nullptr, nullptr, upright), 1);
    Made made{int(result.width), int(result.height), pixels_of(result.bitmap)};
    if (result.bitmap) DeleteObject(result.bitmap);
    return made;
}

// The JPEG as its decoder leaves it for the box: the decoded part of the block.
Picture decoded_jpeg(const std::string& path, int box_width, int box_height) {
    int factor = 0;
    PackedDib block = read_picture_file(picture_path(path).c_str(), box_width, box_height, &factor);
    EXPECT_NE(block, nullptr);
    // An empty picture is returned rather than reading a header from a null block.
    if (!block) return {};
    const BITMAPINFOHEADER* header = packed_dib_header(block);
    // The header gives the stored sides and factor gives the decoder's reduction, so dividing them
    // gives the part actually decoded at the top left of the block. With a factor of 4, say, a 700
    // x 300 header gives a 175 x 75 picture.
    Picture picture = top_left_of(block, GlobalSize(block), header->biWidth / factor, header->biHeight / factor);
    GlobalFree(block);
    return picture;
}

TEST(ExifOrientation, ReadsTheTagAndIgnoresWhatIsBroken) {
    // Every case starts from a layout with orientation 6 and changes one thing, so each broken
    // case differs from a valid block in just that field.
    auto layout = [](auto change) {
        ExifLayout l;
        l.orientation = 6;
        change(l);
        return l;
    };
    struct Case {
        const char* what;
        Bytes exif;
        int orientation;
    };
    Bytes big_endian = tiff_with_orientation(layout([](ExifLayout& l) { l.big_endian = true, l.orientation = 8; }));
    Bytes wrong_mark = tiff_with_orientation(layout([](ExifLayout&) {}));
    // Byte 1 of the byte-order mark becomes 'M', so the mark reads "IM" and matches neither byte
    // order.
    wrong_mark[1] = 'M';
    Bytes cut_entries = tiff_with_orientation(layout([](ExifLayout&) {}));
    cut_entries.resize(8 + 2 + 12 + 6);  // the orientation entry cut in half
    Bytes huge_count = tiff_with_orientation(layout([](ExifLayout&) {}));
    // Bytes 8 and 9 hold the entry count of the directory at its default place. Only the entries
    // lying inside the block are read, so orientation 6 still comes through.
    huge_count[8] = huge_count[9] = 0xFF;  // 65535 entries claimed
    // The orientation 3 block sits behind the six-byte Exif prefix, which the reader has to step
    // over.
    Bytes prefixed = {'E', 'x', 'i', 'f', 0, 0};
    Bytes inner = tiff_with_orientation(layout([](ExifLayout& l) { l.orientation = 3; }));
    prefixed.insert(prefixed.end(), inner.begin(), inner.end());
    const Case cases[] = {
        {"little-endian", tiff_with_orientation(layout([](ExifLayout&) {})), 6},
        {"big-endian", big_endian, 8},
        {"behind Exif\\0\\0", prefixed, 3},
        {"directory further on", tiff_with_orientation(layout([](ExifLayout& l) { l.directory = 20, l.orientation = 5; })), 5},
        {"value 0", tiff_with_orientation(layout([](ExifLayout& l) { l.orientation = 0; })), 1},
        {"value 9", tiff_with_orientation(layout([](ExifLayout& l) { l.orientation = 9; })), 1},
        {"type LONG", tiff_with_orientation(layout([](ExifLayout& l) { l.type = 4; })), 1},
        {"two values", tiff_with_orientation(layout([](ExifLayout& l) { l.count = 2; })), 1},
        {"another tag", tiff_with_orientation(layout([](ExifLayout& l) { l.tag = 0x0113; })), 1},
        {"byte-order mark II then MM", wrong_mark, 1},
        {"directory inside the header", tiff_with_orientation(layout([](ExifLayout& l) { l.directory = 4; })), 1},
        {"directory past the end", tiff_with_orientation(layout([](ExifLayout& l) { l.directory = 0xFFFFFFF0u; })), 1},
        {"entry cut short", cut_entries, 1},
        {"65535 entries claimed, those inside read", huge_count, 6},
        {"empty", Bytes{}, 1},
        {"header only", Bytes{'I', 'I', 42, 0}, 1},
    };
    // SCOPED_TRACE names the case in any failure. Anything not read as a valid tag falls back to
    // orientation 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exif_orientation(c.exif.data(), c.exif.size()), c.orientation);
    }
}

TEST(ExifOrientation, EachOfTheEightGivesTheUprightPicturesThumbnail) {
    TempDir dir;
    const Bytes jpeg = pattern_jpeg(700, 300);
    const std::string plain = dir.file("plain.jpg");
    ASSERT_TRUE(write_file_bytes(plain, jpeg));
    // Both decodings come from the file without Exif, which holds the same JPEG as every
    // orientation file. The box of 0 x 0 gives the picture at its own size, used for the second
    // comparison below.
    const Picture decoded = decoded_jpeg(plain, 128, 128);
    const Picture full = decoded_jpeg(plain, 0, 0);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        std::string name = "o";
        name += std::to_string(orientation);
        const std::string path = dir.file(name);
        ASSERT_TRUE(write_file_bytes(path, jpeg_with_exif(jpeg, exif_with(orientation))));
        // Orientations 5 to 8 put the first row on the left or right, so the reported sides swap.
        const bool swaps = orientation >= 5;
        Made made = make(path, 128, 128);
        EXPECT_EQ(made.width, swaps ? 300 : 700);
        EXPECT_EQ(made.height, swaps ? 700 : 300);
        // Equal pixels show that the thumbnail is made by turning the decoded picture upright
        // first and then scaling it into the box.
        expect_same(made.pixels, scaled(turned_upright(decoded, orientation), 128, 128));
        // The picture window's picture, at its own size.
        made = make(path, 0, 0);
        expect_same(made.pixels, turned_upright(full, orientation));
    }
}

TEST(ExifOrientation, ABoxThatIsNotSquareMeetsTheUprightPicture) {
    TempDir dir;
    const Bytes jpeg = pattern_jpeg(900, 400);
    const std::string plain = dir.file("plain.jpg"), turned = dir.file("turned.jpg");
    ASSERT_TRUE(write_file_bytes(plain, jpeg));
    ASSERT_TRUE(write_file_bytes(turned, jpeg_with_exif(jpeg, exif_with(6))));
    // Upright the picture is 400 x 900: the decoder reduces it for a box of
    // 60 x 100 laid on the stored picture.
    const Picture decoded = decoded_jpeg(plain, 60, 100);
    // The thumbnail for a 100 x 60 box must equal the scaler's output on the turned 400 x 900
    // picture.
    expect_same(make(turned, 100, 60).pixels, scaled(turned_upright(decoded, 6), 100, 60));
}

TEST(ExifOrientation, OffShowsThePictureAsStored) {
    TempDir dir;
    const Bytes jpeg = pattern_jpeg(700, 300);
    const std::string plain = dir.file("plain.jpg"), turned = dir.file("turned.jpg");
    ASSERT_TRUE(write_file_bytes(plain, jpeg));
    ASSERT_TRUE(write_file_bytes(turned, jpeg_with_exif(jpeg, exif_with(6))));
    const Made stored = make(plain, 128, 128);
    // Passing 0 for upright, the reported sides stay 700 x 300 and the pixels equal those of the
    // file without Exif.
    const Made off = make(turned, 128, 128, 0);
    EXPECT_EQ(off.width, 700);
    EXPECT_EQ(off.height, 300);
    expect_same(off.pixels, stored.pixels);
}

TEST(ExifOrientation, PngAndWebpCarryItToo) {
    TempDir dir;
    PngPicture png;
    png.width = 40;
    png.height = 20;
    for (png_uint_32 y = 0; y < png.height; ++y) {
        Bytes row;
        // Each pixel takes three bytes: red x * 6, green y * 12 and blue 99. For 40 x 20 these
        // reach at most 234 and 228, so no value wraps.
        for (png_uint_32 x = 0; x < png.width; ++x) row.insert(row.end(), {std::uint8_t(x * 6), std::uint8_t(y * 12), 99});
        png.rows.push_back(row);
    }
    const std::string png_plain = dir.file("plain.png"), png_turned = dir.file("turned.png");
    ASSERT_TRUE(write_file_bytes(png_plain, encode_png(png)));
    ASSERT_TRUE(write_file_bytes(png_turned, png_with_exif(encode_png(png), exif_with(6))));

    const Bytes webp = encode_webp(rgba_pattern(40, 20, false), true);
    const std::string webp_plain = dir.file("plain.webp"), webp_turned = dir.file("turned.webp");
    ASSERT_TRUE(write_file_bytes(webp_plain, webp));
    ASSERT_TRUE(write_file_bytes(webp_turned, webp_with_exif(webp, exif_with(8))));

    // Both 6 and 8 swap the sides, hence 20 x 40 for a 40 x 20 picture. The expected pixels are
    // the plain file's own-size thumbnail turned by turned_upright.
    for (auto [plain, turned, orientation] : {std::tuple{png_plain, png_turned, 6}, std::tuple{webp_plain, webp_turned, 8}}) {
        SCOPED_TRACE(turned);
        std::FILE* file = std::fopen(turned.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        // picture_file_orientation reads the tag from the open file, for the format that
        // picture_format_of finds in it.
        EXPECT_EQ(picture_file_orientation(file, picture_format_of(file)), orientation);
        std::fclose(file);
        const Made made = make(turned, 0, 0);
        EXPECT_EQ(made.width, 20);
        EXPECT_EQ(made.height, 40);
        expect_same(made.pixels, turned_upright(make(plain, 0, 0).pixels, orientation));
    }
}

// Files whose Exif block or layout is broken: the picture reads as stored.
TEST(ExifOrientation, BrokenBlocksInFilesAreIgnored) {
    const Bytes jpeg = pattern_jpeg(64, 32);
    Bytes overlong = jpeg_with_exif(jpeg, exif_with(6));
    overlong[4] = 0xFF, overlong[5] = 0xF0;  // the segment claims more than the file holds
    Bytes garbage_exif = jpeg_with_exif(jpeg, Bytes(40, 0xA5));
    Bytes many_segments = {0xFF, 0xD8};
    // These are 5000 comment segments whose length field of 2 covers only itself. They go right
    // after the SOI, ahead of every segment of the real JPEG.
    for (int i = 0; i < 5000; ++i) many_segments.insert(many_segments.end(), {0xFF, 0xFE, 0, 2});
    many_segments.insert(many_segments.end(), jpeg.begin() + 2, jpeg.end());
    Bytes after_scan = jpeg;  // an Exif segment after the image data counts for nothing
    const Bytes late = jpeg_with_exif({0xFF, 0xD8}, exif_with(6));
    // late begins with its own SOI, which is skipped. The rest goes in just before the JPEG's last
    // two bytes, its end marker.
    after_scan.insert(after_scan.end() - 2, late.begin() + 2, late.end());
    PngPicture png;
    png.width = 64;
    png.height = 32;
    png.rows.assign(32, Bytes(64 * 3, 120));
    Bytes png_overlong = png_with_exif(encode_png(png), exif_with(6));
    // Byte 33 follows the 8-byte signature and the 25-byte IHDR chunk, so it is the high byte of
    // the next chunk's length.
    png_overlong[33] = 0x7F;  // eXIf length of about 2 GB
    struct Case {
        const char* name;
        Bytes bytes;
    } const cases[] = {
        {"overlong.jpg", overlong},
        {"garbage.jpg", garbage_exif},
        {"many.jpg", many_segments},
        {"late.jpg", after_scan},
        {"overlong.png", png_overlong},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(picture_file_orientation(file, picture_format_of(file)), 1);
        std::fclose(file);
        ThumbnailResult result{};
        const int read = make_thumbnail(picture_path(path).c_str(), 128, 128, &result);
        // The file may or may not be read. When it is, the sides are the stored 64 x 32, not
        // turned.
        if (read) {
            EXPECT_EQ(result.width, 64);
            EXPECT_EQ(result.height, 32);
        }
        if (result.bitmap) DeleteObject(result.bitmap);
    }
}

}  // namespace
