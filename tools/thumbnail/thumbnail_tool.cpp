// korvane-thumbnail: the thumbnails Korvane shows, made in a batch.
//
//   korvane-thumbnail [--box N | --box WxH] [-o DIR] FILE...
//
// Runs the picture loader on each file with the box (128 unless given; 0
// keeps the picture's own size), writes each bitmap as a 32-bit BMP into DIR
// when given, named after the input with ".bmp" appended, and prints one
// tab-separated line per file: the path, the picture's width and height and
// the bitmap's width and height; or the path and "unsupported"; or the path,
// the picture's size and "no bitmap" when the picture was read but no bitmap
// could be made. Exit status 1 when any file failed, 2 on a usage error.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "pictures/picture_loader.h"
#include "pictures/picture_scratch.h"
#include "shell/path_text.h"

#ifdef _WIN32
#include <shlwapi.h>
#else
#include <sys/stat.h>
#endif

namespace {

constexpr char usage_text[] =
    "usage: korvane-thumbnail [--box N | --box WxH] [-o DIR] FILE...\n"
    "  --box N    scale into N x N pixels, keeping the proportions and never\n"
    "             enlarging (default 128; 0: the picture's own size)\n"
    "  --box WxH  the browser's rule for a box that is not square: the longer\n"
    "             side of the picture becomes the box side in its direction and\n"
    "             the other side is scaled by the other box side, so the\n"
    "             picture is stretched\n"
    "  -o DIR     write each thumbnail to DIR as a 32-bit BMP named FILE.bmp\n";

int usage_error(const char* message) {
    std::fprintf(stderr, "korvane-thumbnail: %s\n%s", message, usage_text);
    return 2;
}

// A box side: a whole number from 0 to 65535.
bool parse_side(const char* text, const char* end, int* side) {
    if (text == end || end - text > 5) return false;
    int value = 0;
    for (const char* p = text; p != end; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
    }
    if (value > 65535) return false;
    *side = value;
    return true;
}

bool parse_box(const char* text, int* box_width, int* box_height) {
    const char* cross = std::strchr(text, 'x');
    if (!cross) {
        if (!parse_side(text, text + std::strlen(text), box_width)) return false;
        *box_height = *box_width;
        return true;
    }
    return parse_side(text, cross, box_width) && parse_side(cross + 1, cross + std::strlen(cross), box_height);
}

// The file name part of a path. On Windows the path is in the ANSI code page,
// where a backslash byte may be the second half of a double-byte character.
const char* file_name_of(const char* path) {
#ifdef _WIN32
    return PathFindFileNameA(path);
#else
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
#endif
}

bool make_folder(const std::string& folder) {
#ifdef _WIN32
    if (CreateDirectoryA(folder.c_str(), nullptr)) return true;
    DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    if (mkdir(folder.c_str(), 0777) == 0) return true;
    struct stat info;
    return errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

void put_le(std::uint8_t* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = std::uint8_t(value >> (8 * i));
}

// The bitmap as a BMP file: a 32-bit DIB section is bottom-up without row
// filler, exactly the pixel layout of a 32-bit BMP.
bool write_bmp(const std::string& path, HBITMAP bitmap) {
    BITMAP bm{};
    if (!GetObject(bitmap, sizeof bm, &bm) || !bm.bmBits || bm.bmBitsPixel != 32) return false;
    std::uint32_t image_bytes = std::uint32_t(bm.bmWidth) * 4u * std::uint32_t(bm.bmHeight);
    std::uint8_t header[54] = {};
    put_le(header + 0, 0x4D42, 2);
    put_le(header + 2, 54 + image_bytes, 4);
    put_le(header + 10, 54, 4);
    put_le(header + 14, 40, 4);
    put_le(header + 18, std::uint32_t(bm.bmWidth), 4);
    put_le(header + 22, std::uint32_t(bm.bmHeight), 4);
    put_le(header + 26, 1, 2);
    put_le(header + 28, 32, 2);
    put_le(header + 34, image_bytes, 4);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                   std::fwrite(bm.bmBits, 1, image_bytes, file) == image_bytes;
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    int box_width = 128, box_height = 128;
    const char* out_folder = nullptr;
    int first_file = argc;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") {
            first_file = i + 1;
            break;
        }
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (arg == "--box") {
            if (++i == argc || !parse_box(argv[i], &box_width, &box_height)) return usage_error("--box wants N or WxH");
        } else if (arg == "-o") {
            if (++i == argc || !*argv[i]) return usage_error("-o wants a folder");
            out_folder = argv[i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option");
        } else {
            first_file = i;
            break;
        }
    }
    if (first_file >= argc) return usage_error("no file given");
    std::string folder;
    if (out_folder) {
        folder = out_folder;
        if (!make_folder(folder)) {
            std::fprintf(stderr, "korvane-thumbnail: cannot make the folder %s\n", out_folder);
            return 1;
        }
#ifdef _WIN32
        // A folder name may end in a double-byte character whose second byte
        // is a backslash (ソ, 表); only the path helpers tell them apart.
        char joined[MAX_PATH];
        if (folder.size() >= MAX_PATH) {
            std::fprintf(stderr, "korvane-thumbnail: the folder name is too long\n");
            return 1;
        }
        std::strcpy(joined, folder.c_str());
        if (folder.back() != '/' && !path_add_backslash(joined)) {
            std::fprintf(stderr, "korvane-thumbnail: the folder name is too long\n");
            return 1;
        }
        folder = joined;
#else
        if (folder.back() != '/') folder += '/';
#endif
    }

    int failed = 0;
    PictureScratch scratch{};  // the same memory for every picture
    for (int i = first_file; i < argc; ++i) {
        const char* path = argv[i];
        ThumbnailResult result{};
#ifdef _WIN32
        wchar_t picture_path[MAX_PATH];
        if (!MultiByteToWideChar(CP_ACP, 0, path, -1, picture_path, MAX_PATH)) picture_path[0] = 0;
#else
        const char* picture_path = path;
#endif
        if (!make_thumbnail(picture_path, box_width, box_height, &result, nullptr, &scratch)) {
            std::printf("%s\tunsupported\n", path);
            failed = 1;
            continue;
        }
        if (!result.bitmap) {
            std::printf("%s\t%ld\t%ld\tno bitmap\n", path, long(result.width), long(result.height));
            failed = 1;
            continue;
        }
        BITMAP bm{};
        GetObject(result.bitmap, sizeof bm, &bm);
        std::printf("%s\t%ld\t%ld\t%ld\t%ld\n", path, long(result.width), long(result.height), long(bm.bmWidth),
                    long(bm.bmHeight));
        if (out_folder) {
            std::string out_path = folder + file_name_of(path) + ".bmp";
            if (!write_bmp(out_path, result.bitmap)) {
                std::fprintf(stderr, "korvane-thumbnail: cannot write %s\n", out_path.c_str());
                failed = 1;
            }
        }
        DeleteObject(result.bitmap);
    }
    picture_scratch_free(&scratch);
    return failed;
}
