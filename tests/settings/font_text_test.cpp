#include "settings/font_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// "ＭＳ Ｐゴシック" in code page 932.
const char kDefaultFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

LOGFONTA read_font(const std::string& text) {
    LOGFONTA font;
    std::memset(&font, 0xAB, sizeof font);  // nothing of the old contents may survive
    font_text_read(text.c_str(), &font);
    return font;
}

std::string write_font(const LOGFONTA& font) {
    char text[kFontTextSize];
    EXPECT_EQ(font_text_write(&font, text, sizeof text), 1);
    return text;
}

bool is_default(const LOGFONTA& font) {
    LOGFONTA expected;
    default_font(&expected);
    return std::memcmp(&font, &expected, sizeof font) == 0;
}

TEST(FontText, DefaultFontIsTheShiftJisGothic) {
    LOGFONTA font;
    default_font(&font);
    EXPECT_EQ(write_font(font), std::string("-15,0,0,0,400,0,0,0,128,1,2,1,1,\"") + kDefaultFace + "\"");
    EXPECT_EQ(sizeof kDefaultFace, 16u);
}

TEST(FontText, ThirteenNumbersAndAFaceGiveThatFont) {
    const LOGFONTA font = read_font("-12,0,0,0,700,1,0,0,128,3,2,1,49,\"Arial\"");
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfCharSet, 128);
    EXPECT_EQ(font.lfOutPrecision, 3);
    EXPECT_EQ(font.lfClipPrecision, 2);
    EXPECT_EQ(font.lfQuality, 1);
    EXPECT_EQ(font.lfPitchAndFamily, 49);
    EXPECT_STREQ(font.lfFaceName, "Arial");
    EXPECT_EQ(font.lfFaceName[31], '\0');
}

TEST(FontText, IncompleteTextGivesTheDefaultFont) {
    const char* cases[] = {
        "",
        "-12,0,0,0,700,1,0,0,128,3,2,1,49",             // no face
        "-12,0,0,0,700,1,0,0,128,3,2,1,49,",            // a trailing comma is no face
        "-12,0,0,0,700,1,0,0,128,3,2,1,\"Arial\"",      // twelve numbers: the face is the thirteenth
        "-12,0,0,0,700,1,0,0,128,3,2,1",                // twelve numbers
        "Arial",
        "\xff\xfe\x00\x01",
    };
    for (const char* text : cases) EXPECT_TRUE(is_default(read_font(text))) << text;
}

TEST(FontText, FourteenthNumberIsTheFace) {
    const LOGFONTA font = read_font("-12,0,0,0,700,1,0,0,128,3,2,1,49,5,\"Arial\",ignored");
    EXPECT_EQ(font.lfPitchAndFamily, 49);
    EXPECT_STREQ(font.lfFaceName, "5");
}

TEST(FontText, OddNumbersAreTakenAsTheyCome) {
    // Not a number: 0. Byte fields keep their low byte. Beyond int: clamped,
    // as atoi does in the Windows runtime.
    const LOGFONTA font =
        read_font("-2147483648,abc,99999999999,-99999999999,12x,256,-1,511,1000,0,0,0,0,\"a,b\"");
    EXPECT_EQ(font.lfHeight, INT_MIN);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfEscapement, INT_MAX);
    EXPECT_EQ(font.lfOrientation, INT_MIN);
    EXPECT_EQ(font.lfWeight, 12);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 255);
    EXPECT_EQ(font.lfStrikeOut, 255);
    EXPECT_EQ(font.lfCharSet, 1000 & 0xFF);
    EXPECT_STREQ(font.lfFaceName, "a,b");
}

TEST(FontText, LongFaceIsCutWithinItsBuffer) {
    const std::string numbers = "-12,0,0,0,400,0,0,0,128,1,2,1,1,";
    LOGFONTA font = read_font(numbers + "\"" + std::string(100, 'F') + "\"");
    EXPECT_EQ(std::string(font.lfFaceName), std::string(31, 'F'));

    // Thirty bytes, then a double-byte character that would end after byte 31:
    // the cut leaves it out whole.
    font = read_font(numbers + "\"" + std::string(30, 'F') + "\x83\x53\x83\x56\"");
    EXPECT_EQ(std::string(font.lfFaceName), std::string(30, 'F'));
}

TEST(FontText, WrittenTextReadsBack) {
    LOGFONTA fonts[3];
    default_font(&fonts[0]);
    fonts[1] = read_font("-2147483648,2147483647,-1,3600,1000,255,1,1,0,255,0,5,34,\"Some, \"\"quoted\"\" face\"");
    EXPECT_STREQ(fonts[1].lfFaceName, "Some, \"quoted\" face");
    // A face filling all 32 bytes without a terminator is written bounded.
    default_font(&fonts[2]);
    std::memset(fonts[2].lfFaceName, 'W', LF_FACESIZE);
    for (const LOGFONTA& font : fonts) {
        const std::string text = write_font(font);
        LOGFONTA read = read_font(text);
        LOGFONTA expected = font;
        expected.lfFaceName[LF_FACESIZE - 1] = '\0';
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text;
    }
}

TEST(FontText, FacesOfQuotesReadBackAsWrittenAndTheTextStaysPut) {
    for (const char* face : {"\"", "\"\"", "\"a", "a\"", "a,\"", "\",a", "\"\"x\"\""}) {
        LOGFONTA font;
        default_font(&font);
        std::strcpy(font.lfFaceName, face);
        const std::string text = write_font(font);
        EXPECT_STREQ(read_font(text).lfFaceName, face) << text;
    }
    // A stored value ending in "" is read, written at exit, read at the next
    // start, and so on: after the first exit the text no longer changes.
    std::string text = "-12,0,0,0,700,1,0,0,128,3,2,1,49,\"\"";
    const std::string first = write_font(read_font(text));
    for (int exit = 0; exit < 3; ++exit) {
        text = write_font(read_font(text));
        EXPECT_EQ(text, first);
    }
}

TEST(FontText, WriteRefusesASmallBuffer) {
    LOGFONTA font;
    default_font(&font);
    char text[20];
    EXPECT_EQ(font_text_write(&font, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

}  // namespace
