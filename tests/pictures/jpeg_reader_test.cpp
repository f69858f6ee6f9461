/*
 * Tests read_jpeg, which decodes a JPEG from an open file into a 32-bit packed DIB of the full
 * picture size, possibly reduced by a factor chosen from a box, and reports that factor. Each case
 * writes bytes to a temporary file with open_picture_bytes and reads them with read_jpeg_bytes.
 * The result is compared with reference_decode, libjpeg decoding the same bytes at the same scale.
 * The reduced picture must sit in the block's top-left corner, in bottom-up rows of blue, green,
 * red and zero, with zero everywhere else. Further cases cover grey, progressive and CMYK or YCCK
 * input, refused input, truncated files, oversized headers and the stream being left open.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pictures/jpeg_reader.h"
#include "jpeg_encoder.h"
#include "png_encoder.h"

namespace {

// A photo-like picture: smooth colour everywhere, no pixel black, so a
// decoded pixel is never 0 0 0 and the untouched rest of the block is.
Bytes gradient_jpeg(int width, int height, bool progressive = false) {
    // Red runs from 60 up to 209, green likewise, and blue from 60 to 179, so no sample is zero
    // before compression.
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.progressive = progressive;
    picture.pixel = [=](int x, int y, std::uint8_t* samples) {
        samples[0] = std::uint8_t(60 + 150 * x / width);
        samples[1] = std::uint8_t(60 + 150 * y / height);
        samples[2] = std::uint8_t(60 + (x + y) % 120);
    };
    return encode_jpeg(picture);
}

// libjpeg's own decode of the same bytes with the reader's settings.
struct Decoded {
    int width = 0, height = 0, components = 0;
    Bytes samples;
};

// The DCT method, fancy upsampling and block smoothing must match the reader's, because
// expect_block_holds compares bytes exactly; grey files decode to one component and colour files
// to three RGB samples.
Decoded reference_decode(const Bytes& bytes, int factor) {
    jpeg_decompress_struct decoder{};
    jpeg_error_mgr error;
    decoder.err = jpeg_std_error(&error);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&decoder, TRUE);
    decoder.scale_num = 1;
    // libjpeg scales by 1 / factor and rounds each size up, so 1601 at factor 8 gives 201.
    decoder.scale_denom = factor;
    decoder.dct_method = JDCT_IFAST;
    decoder.do_fancy_upsampling = TRUE;
    decoder.do_block_smoothing = FALSE;
    jpeg_start_decompress(&decoder);
    Decoded out;
    out.width = int(decoder.output_width);
    out.height = int(decoder.output_height);
    out.components = decoder.output_components;
    out.samples.resize(std::size_t(out.width) * out.height * out.components);
    while (decoder.output_scanline < decoder.output_height) {
        // Points libjpeg at the current scanline's place in out.samples, so rows land top first.
        JSAMPROW row = out.samples.data() + std::size_t(decoder.output_scanline) * out.width * out.components;
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return out;
}

struct ReadResult {
    PackedDib block = nullptr;
    // Starts at -1 so a read that never sets the factor is seen.
    int factor = -1;
};

// A file that cannot be created or opened gives a null block and leaves factor at -1; the file is
// closed after the read.
ReadResult read_jpeg_bytes(const Bytes& bytes, int box_width, int box_height) {
    TempDir dir;
    ReadResult result;
    std::FILE* file = open_picture_bytes(dir, "picture.jpg", bytes);
    EXPECT_NE(file, nullptr);
    if (!file) return result;
    result.block = read_jpeg(file, box_width, box_height, &result.factor);
    std::fclose(file);
    return result;
}

// Memory row 0 is the picture's bottom row; rows are width * 4 bytes with no padding, since 32-bit
// rows are already 4-byte aligned.
const BYTE* pixel_at_row(PackedDib block, int x, int memory_row) {
    const BITMAPINFOHEADER* header = packed_dib_header(block);
    return packed_dib_pixels(block) + (std::size_t(memory_row) * header->biWidth + x) * 4;
}

// Checks the block against libjpeg's decode: the decoded picture in the
// top-left corner (bottom-up rows, blue green red 0), zero everywhere else.
void expect_block_holds(PackedDib block, const Decoded& decoded, int width, int height) {
    const BITMAPINFOHEADER* header = packed_dib_header(block);
    // 40 bytes is a bare BITMAPINFOHEADER, so the pixels follow it directly with no palette.
    ASSERT_EQ(header->biSize, 40u);
    ASSERT_EQ(header->biWidth, width);
    ASSERT_EQ(header->biHeight, height);
    EXPECT_EQ(header->biPlanes, 1);
    EXPECT_EQ(header->biBitCount, 32);
    EXPECT_EQ(header->biCompression, BI_RGB);
    EXPECT_EQ(header->biSizeImage, DWORD(width * 4 * height));
    EXPECT_EQ(header->biClrUsed, 0u);
    EXPECT_EQ(GlobalSize(block), SIZE_T(40 + width * 4 * height));
    int mismatches = 0;
    for (int memory_row = 0; memory_row < height; ++memory_row) {
        // For a height of 300, memory row 0 must hold decoded scanline 299.
        int k = height - 1 - memory_row;  // decoded scanline for this row
        for (int x = 0; x < width; ++x) {
            const BYTE* p = pixel_at_row(block, x, memory_row);
            BYTE expected[4] = {0, 0, 0, 0};
            // Pixels beyond the reduced picture's width or height must stay all zero.
            if (k < decoded.height && x < decoded.width) {
                const BYTE* s = decoded.samples.data() + (std::size_t(k) * decoded.width + x) * decoded.components;
                // A grey sample is copied to blue, green and red; colour samples are reversed from
                // RGB order.
                if (decoded.components == 1) {
                    expected[0] = expected[1] = expected[2] = s[0];
                } else {
                    expected[0] = s[2];
                    expected[1] = s[1];
                    expected[2] = s[0];
                }
            }
            // Every mismatch is counted, but only the first five are reported.
            if (std::memcmp(p, expected, 4) != 0 && ++mismatches <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << memory_row << " (scanline " << k << ") is " << int(p[0])
                              << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

struct FactorCase {
    const char* name;
    int width, height, box_width, box_height;
    int factor;
    int decoded_width, decoded_height;
};

class JpegReduction : public testing::TestWithParam<FactorCase> {};

TEST_P(JpegReduction, FullSizeBlockWithTheReducedPictureInItsCorner) {
    const FactorCase& c = GetParam();
    Bytes bytes = gradient_jpeg(c.width, c.height);
    ReadResult result = read_jpeg_bytes(bytes, c.box_width, c.box_height);
    ASSERT_NE(result.block, nullptr);
    EXPECT_EQ(result.factor, c.factor);
    Decoded decoded = reference_decode(bytes, c.factor);
    EXPECT_EQ(decoded.width, c.decoded_width);
    EXPECT_EQ(decoded.height, c.decoded_height);
    expect_block_holds(result.block, decoded, c.width, c.height);
    GlobalFree(result.block);
}

// 1600 over a box of 128 is 12.5 times and gets factor 8, decoding to 200 x 150; exactly 8 times
// gets 4, and exactly 2 times gets 1, so in these cases the factor stays below the ratio. A zero
// box side means factor 1.
INSTANTIATE_TEST_SUITE_P(
    Boxes, JpegReduction,
    testing::Values(FactorCase{"TwelveAndAHalfTimesTheBox", 1600, 1200, 128, 128, 8, 200, 150},
                    FactorCase{"ExactlyEightTimesIsReducedByFour", 1600, 1200, 200, 200, 4, 400, 300},
                    FactorCase{"TheHeightDecidesForAHighPicture", 100, 300, 64, 64, 4, 25, 75},
                    FactorCase{"SquareUsesTheWidth", 300, 300, 100, 150, 2, 150, 150},
                    FactorCase{"TwiceTheBoxIsNotReduced", 300, 300, 150, 100, 1, 300, 300},
                    FactorCase{"RemainderIsOneMorePixel", 1601, 1203, 128, 128, 8, 201, 151},
                    FactorCase{"EmptyBoxMeansFullSize", 640, 480, 0, 0, 1, 640, 480},
                    FactorCase{"OneSideZeroIsEnough", 640, 480, 128, 0, 1, 640, 480},
                    FactorCase{"OnePixelWide", 1, 200, 32, 32, 4, 1, 50}),
    [](const testing::TestParamInfo<FactorCase>& info) { return std::string(info.param.name); });

TEST(JpegReader, ProgressiveAndGrayPicturesAreStoredAsTheDecoderGivesThem) {
    // 333 over a box of 64 is about 5.2 times, so factor 4 is expected.
    Bytes progressive = gradient_jpeg(333, 222, true);
    ReadResult result = read_jpeg_bytes(progressive, 64, 64);
    ASSERT_NE(result.block, nullptr);
    EXPECT_EQ(result.factor, 4);
    expect_block_holds(result.block, reference_decode(progressive, 4), 333, 222);
    GlobalFree(result.block);

    JpegPicture picture;
    picture.width = 120;
    picture.height = 90;
    picture.color_space = JCS_GRAYSCALE;
    picture.pixel = [](int x, int y, std::uint8_t* samples) { samples[0] = std::uint8_t(20 + x + y); };
    Bytes gray = encode_jpeg(picture);
    // A zero box keeps full size, and each grey sample fills all three colour bytes.
    result = read_jpeg_bytes(gray, 0, 0);
    ASSERT_NE(result.block, nullptr);
    Decoded decoded = reference_decode(gray, 1);
    ASSERT_EQ(decoded.components, 1);
    expect_block_holds(result.block, decoded, 120, 90);
    GlobalFree(result.block);
}

TEST(JpegReader, ColourBytesAreReversedToBlueGreenRed) {
    // The block stores colour as blue, green, red, so red 200 is at byte 2; the tolerance of 3
    // allows for lossy coding.
    ReadResult result = read_jpeg_bytes(flat_jpeg(16, 16, 200, 100, 40), 0, 0);
    ASSERT_NE(result.block, nullptr);
    const BYTE* p = pixel_at_row(result.block, 5, 5);
    EXPECT_NEAR(p[0], 40, 3);
    EXPECT_NEAR(p[1], 100, 3);
    EXPECT_NEAR(p[2], 200, 3);
    EXPECT_EQ(p[3], 0);
    GlobalFree(result.block);
}

// Print pictures: inks cyan, magenta, yellow and black, stored the way
// their kind of file stores them.
TEST(JpegReader, CmykAndYcckPicturesBecomeRgbReducedInTheDecoder) {
    // Inks from 0 to 255, with 51 of black letting through 204 of 255.
    const int cyan = 0, magenta = 128, yellow = 255, black = 51;
    // Light through the inks: red 255 x 204 / 255, green 127 x 204 / 255, blue 0.
    const int red = 204, green = 102, blue = 0;
    struct Case {
        const char* what;
        J_COLOR_SPACE stored;
        bool adobe;  // inks inverted in the file
    } cases[] = {
        {"CMYK with Adobe's marker", JCS_CMYK, true},
        {"YCCK", JCS_YCCK, true},
        {"CMYK without the marker", JCS_CMYK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JpegPicture picture;
        picture.width = 800;
        picture.height = 600;
        picture.color_space = JCS_CMYK;
        picture.stored_space = c.stored;
        picture.adobe_marker = c.adobe;
        picture.pixel = [&](int, int, std::uint8_t* samples) {
            const int inks[4] = {cyan, magenta, yellow, black};
            // Files marked as Adobe's keep inverted inks, so the samples are inverted before
            // encoding to describe the same inks.
            for (int i = 0; i < 4; ++i) samples[i] = std::uint8_t(c.adobe ? 255 - inks[i] : inks[i]);
        };
        ReadResult result = read_jpeg_bytes(encode_jpeg(picture), 64, 64);
        ASSERT_NE(result.block, nullptr);
        // 800 over 64 is 12.5 times, so factor 8 gives a 100 x 75 corner.
        EXPECT_EQ(result.factor, 8);
        EXPECT_EQ(packed_dib_header(result.block)->biWidth, 800);
        // The 100 x 75 corner holds the picture; the rest stays 0.
        for (auto [x, row] : {std::pair{0, 599}, std::pair{99, 525}, std::pair{50, 560}}) {
            const BYTE* p = pixel_at_row(result.block, x, row);
            EXPECT_NEAR(p[0], blue, 4);
            EXPECT_NEAR(p[1], green, 4);
            EXPECT_NEAR(p[2], red, 4);
            EXPECT_EQ(p[3], 0);
        }
        // Column 100 on the top row lies just right of the corner.
        const BYTE* outside = pixel_at_row(result.block, 100, 599);
        EXPECT_EQ(outside[0] | outside[1] | outside[2] | outside[3], 0);
        GlobalFree(result.block);
    }
}

TEST(JpegReader, RefusesWhatItCannotDecodeWithFactorOne) {
    PngPicture png;
    png.width = png.height = 4;
    png.rows.assign(4, Bytes(12, 7));
    // A BMP file header claiming 70 bytes with pixels at offset 54, padded with zeros to 70 bytes.
    Bytes bmp = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
    bmp.resize(70);
    Bytes cut_in_header = flat_jpeg(64, 64, 1, 2, 3);
    // 20 bytes stop inside the JPEG's header segments.
    cut_in_header.resize(20);
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"PNG", encode_png(png)},
        {"BMP", bmp},
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"cut inside its header", cut_in_header},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadResult result = read_jpeg_bytes(c.bytes, 128, 128);
        EXPECT_EQ(result.block, nullptr);
        // A refused read still reports factor 1.
        EXPECT_EQ(result.factor, 1);
        if (result.block) GlobalFree(result.block);
    }
}

TEST(JpegReader, PictureCutOffHalfwayIsStillReturned) {
    Bytes bytes = gradient_jpeg(400, 300);
    // Keeps only the first half of a baseline file.
    bytes.resize(bytes.size() / 2);
    ReadResult result = read_jpeg_bytes(bytes, 0, 0);
    ASSERT_NE(result.block, nullptr);
    EXPECT_EQ(result.factor, 1);
    EXPECT_EQ(packed_dib_header(result.block)->biWidth, 400);
    EXPECT_EQ(packed_dib_header(result.block)->biHeight, 300);
    // The top row came from the file, so it is not black.
    const BYTE* top = pixel_at_row(result.block, 0, 299);
    EXPECT_GT(top[0] + top[1] + top[2], 0);
    GlobalFree(result.block);
}

TEST(JpegReader, HeaderClaimingMoreThanABlockCanHoldIsRefused) {
    // 4 x width x height above the largest block, and sizes that wrap to a
    // small block in 32-bit arithmetic: the read fails before any allocation.
    for (auto [width, height] : {std::pair{65500, 65500}, std::pair{32768, 32768}, std::pair{65500, 16394},
                                 std::pair{16385, 16384}}) {
        SCOPED_TRACE(width);
        Bytes bytes = flat_jpeg(16, 16, 90, 90, 90);
        // Only the first frame header is patched; the scan data still describes 16 x 16.
        patch_jpeg_size(bytes, width, height);
        ReadResult result = read_jpeg_bytes(bytes, 128, 128);
        EXPECT_EQ(result.block, nullptr);
        EXPECT_EQ(result.factor, 1);
    }
}

TEST(JpegReader, StreamIsLeftOpen) {
    TempDir dir;
    std::FILE* file = open_picture_bytes(dir, "a.jpg", flat_jpeg(8, 8, 1, 2, 3));
    ASSERT_NE(file, nullptr);
    int factor = 0;
    PackedDib block = read_jpeg(file, 0, 0, &factor);
    ASSERT_NE(block, nullptr);
    GlobalFree(block);
    // Seeking back and reading the SOI marker's 0xFF shows that read_jpeg did not close the file.
    EXPECT_EQ(std::fseek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(file), 0xFF);
    std::fclose(file);
}

}  // namespace
