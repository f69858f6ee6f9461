// korvane-thumbnail: the thumbnails Korvane shows, made in a batch; the
// usage text below says how it is called and what it writes. A line of
// "no bitmap" is a picture that was read but whose bitmap could not be made.
// Exit status 1 when any file failed, 2 on a usage error.
//
// On Windows the arguments are taken as UTF-16, so every name the file
// system holds is read as itself, and paths are printed as UTF-8 (to a
// console as its own text): never as a code page's look-alike.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "pictures/picture_loader.h"
#include "pictures/picture_scratch.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

constexpr char usage_text[] =
    "usage: korvane-thumbnail [--box N | --box WxH] [--view] [-o DIR] [-j N] FILE...\n"
    "  --box N    scale into N x N pixels, keeping the proportions and never\n"
    "             enlarging (default 128; 0: the picture's own size)\n"
    "  --box WxH  the browser's rule for a box that is not square: the longer\n"
    "             side of the picture becomes the box side in its direction and\n"
    "             the other side is scaled by the other box side, so the\n"
    "             picture is stretched (sides from 0 to 65535)\n"
    "  --view     the picture as the picture window shows it fitted into the\n"
    "             box: a JPEG is reduced in its decoder by M/8 rather than\n"
    "             by 2, 4 or 8 before it is scaled\n"
    "  -o DIR     write each thumbnail into DIR as a BMP (32-bit; 24-bit for\n"
    "             --view into a box, as the window keeps it) named after\n"
    "             the file: NAME.bmp for the file NAME; when an earlier file\n"
    "             of the same run was given that name, NAME.2.bmp, then\n"
    "             NAME.3.bmp, and so on. An existing file is never replaced:\n"
    "             a thumbnail whose name is taken is not written (status 1).\n"
    "  -j N       decode N files at once (default and 0: one per processor);\n"
    "             the lines, files and status are those of -j 1\n"
    "Prints a line per file: its path, the picture's width and height, the\n"
    "thumbnail's width and height and the BMP written, separated by tabs; or\n"
    "the path and \"unsupported\". Paths are printed in UTF-8.\n";

#ifdef _WIN32
using PathString = std::wstring;
#define PATH_TEXT(text) L##text
#else
using PathString = std::string;
#define PATH_TEXT(text) text
#endif

std::string utf8_of(const PathString& path) {
#ifdef _WIN32
    if (path.empty()) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string text(std::size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), text.data(), bytes, nullptr, nullptr);
    return text;
#else
    return path;
#endif
}

// UTF-8 text to a stream; a Windows console is given the text itself, since
// it would show UTF-8 bytes in its own code page.
void put_text(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
    HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (console && console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
        std::wstring wide(std::size_t(units > 0 ? units : 0), L'\0');
        if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), units);
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
}

void complain(const std::string& message) { put_text(stderr, "korvane-thumbnail: " + message + "\n"); }

int usage_error(const char* message) {
    complain(message);
    put_text(stderr, usage_text);
    return 2;
}

// A box side: a whole number from 0 to 65535. 0 when the text is no number,
// -1 when the number is out of that range.
int parse_side(std::string_view text, int* side) {
    if (text.empty()) return 0;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        if (value <= 65535) value = value * 10 + (c - '0');
    }
    if (value > 65535) return -1;
    *side = int(value);
    return 1;
}

// 1, or 0 / -1 as parse_side says for the first side that fails.
int parse_box(std::string_view text, int* box_width, int* box_height) {
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) {
        const int parsed = parse_side(text, box_width);
        if (parsed == 1) *box_height = *box_width;
        return parsed;
    }
    const int width = parse_side(text.substr(0, cross), box_width);
    if (width != 1) return width;
    return parse_side(text.substr(cross + 1), box_height);
}

bool is_separator(PathString::value_type c) {
#ifdef _WIN32
    return c == L'\\' || c == L'/';
#else
    return c == '/';
#endif
}

// The file name part of a path (after a drive's colon too, on Windows).
PathString file_name_of(const PathString& path) {
    std::size_t start = path.size();
    while (start > 0 && !is_separator(path[start - 1])) {
#ifdef _WIN32
        if (path[start - 1] == L':') break;
#endif
        --start;
    }
    return path.substr(start);
}

bool make_folder(const PathString& folder) {
#ifdef _WIN32
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    if (mkdir(folder.c_str(), 0777) == 0) return true;
    struct stat info;
    return errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

// Output names given to earlier files of the run. Windows names differ in
// more than their letter case.
bool same_name(const PathString& a, const PathString& b) {
#ifdef _WIN32
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
#else
    return a == b;
#endif
}

PathString output_name(const PathString& input_name, std::vector<PathString>& given) {
    PathString name = input_name + PATH_TEXT(".bmp");
    for (unsigned n = 2;; ++n) {
        bool taken = false;
        for (const PathString& earlier : given) taken = taken || same_name(earlier, name);
        if (!taken) break;
#ifdef _WIN32
        name = input_name + L"." + std::to_wstring(n) + L".bmp";
#else
        name = input_name + "." + std::to_string(n) + ".bmp";
#endif
    }
    given.push_back(name);
    return name;
}

void put_le(std::uint8_t* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = std::uint8_t(value >> (8 * i));
}

enum WriteResult { written, name_taken, not_written };

// Creates path, which must not exist yet: whatever is there (an input, an
// earlier run's thumbnail, anything else) is never replaced.
WriteResult write_new_file(const PathString& path, const std::uint8_t* header, std::size_t header_bytes,
                           const void* pixels, std::size_t pixel_bytes) {
#ifdef _WIN32
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? name_taken : not_written;
    }
    DWORD done = 0, done_pixels = 0;
    const bool ok = WriteFile(file, header, DWORD(header_bytes), &done, nullptr) && done == header_bytes &&
                    WriteFile(file, pixels, DWORD(pixel_bytes), &done_pixels, nullptr) && done_pixels == pixel_bytes;
    const bool closed = CloseHandle(file);
    if (ok && closed) return written;
    DeleteFileW(path.c_str());  // made by this run: a part of a file is no thumbnail
    return not_written;
#else
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) return errno == EEXIST ? name_taken : not_written;
    auto write_all = [file](const void* data, std::size_t bytes) {
        const auto* at = static_cast<const std::uint8_t*>(data);
        while (bytes > 0) {
            const ssize_t done = write(file, at, bytes);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return false;
            at += done;
            bytes -= std::size_t(done);
        }
        return true;
    };
    const bool ok = write_all(header, header_bytes) && write_all(pixels, pixel_bytes);
    const bool closed = close(file) == 0;
    if (ok && closed) return written;
    unlink(path.c_str());
    return not_written;
#endif
}

// The bitmap as a BMP file: a 32- or 24-bit DIB section is bottom-up, its
// rows padded to whole 4-byte words, exactly the pixel layout of a BMP.
WriteResult write_bmp(const PathString& path, HBITMAP bitmap) {
    BITMAP bm{};
    if (!GetObject(bitmap, sizeof bm, &bm) || !bm.bmBits || (bm.bmBitsPixel != 32 && bm.bmBitsPixel != 24))
        return not_written;
    std::uint32_t image_bytes = std::uint32_t(bm.bmWidthBytes) * std::uint32_t(bm.bmHeight);
    std::uint8_t header[54] = {};
    put_le(header + 0, 0x4D42, 2);
    put_le(header + 2, 54 + image_bytes, 4);
    put_le(header + 10, 54, 4);
    put_le(header + 14, 40, 4);
    put_le(header + 18, std::uint32_t(bm.bmWidth), 4);
    put_le(header + 22, std::uint32_t(bm.bmHeight), 4);
    put_le(header + 26, 1, 2);
    put_le(header + 28, bm.bmBitsPixel, 2);
    put_le(header + 34, image_bytes, 4);
    return write_new_file(path, header, sizeof header, bm.bmBits, image_bytes);
}

void add_field(std::string& line, const std::string& field) {
    line += '\t';
    line += field;
}

// One argument: the path as the file system takes it, and as UTF-8 text.
struct Argument {
    PathString path;
    std::string text;
};

// What one file gave: its line for standard output, a complaint for
// standard error, and whether it failed.
struct FileReport {
    std::string line;
    std::string complaint;
    int failed = 0;
};

FileReport make_one(const Argument& file, const PathString& out_path, int box_width, int box_height, int view,
                    PictureScratch* scratch) {
    FileReport report;
    ThumbnailResult result{};
    const int made = view ? make_fitted_picture(file.path.c_str(), box_width, box_height, &result, nullptr, scratch)
                          : make_thumbnail(file.path.c_str(), box_width, box_height, &result, nullptr, scratch);
    if (!made) {
        report.line = file.text + "\tunsupported\n";
        report.failed = 1;
        return report;
    }
    std::string line = file.text;
    add_field(line, std::to_string(result.width));
    add_field(line, std::to_string(result.height));
    if (!result.bitmap) {
        add_field(line, "no bitmap");
        report.line = line + "\n";
        report.failed = 1;
        return report;
    }
    BITMAP bm{};
    GetObject(result.bitmap, sizeof bm, &bm);
    add_field(line, std::to_string(bm.bmWidth));
    add_field(line, std::to_string(bm.bmHeight));
    const bool out = !out_path.empty();
    const WriteResult write = out ? write_bmp(out_path, result.bitmap) : not_written;
    if (write == written) add_field(line, utf8_of(out_path));
    report.line = line + "\n";
    if (out && write == name_taken) {
        report.complaint = utf8_of(out_path) + " exists; not replaced";
        report.failed = 1;
    } else if (out && write != written) {
        report.complaint = "cannot write " + utf8_of(out_path);
        report.failed = 1;
    }
    DeleteObject(result.bitmap);
    return report;
}

void put_report(const FileReport& report) {
    put_text(stdout, report.line);
    if (!report.complaint.empty()) complain(report.complaint);
}

// Makes every file, `jobs` at a time, and reports them in argument order as
// soon as each one and all before it are done; the exit status.
int make_all(const std::vector<Argument>& files, const std::vector<PathString>& out_paths, int box_width,
             int box_height, int view, int jobs) {
    const std::size_t count = files.size();
    const std::size_t threads = std::min<std::size_t>(std::size_t(jobs), count);
    int failed = 0;
    if (threads <= 1) {
        PictureScratch scratch{};  // the same memory for every picture
        for (std::size_t i = 0; i < count; ++i) {
            const FileReport report = make_one(files[i], out_paths[i], box_width, box_height, view, &scratch);
            put_report(report);
            failed |= report.failed;
        }
        picture_scratch_free(&scratch);
        picture_loader_end_thread();
        return failed;
    }

    std::vector<FileReport> reports(count);
    std::vector<char> done(count, 0);
    std::mutex lock;
    std::condition_variable made;
    std::atomic<std::size_t> next{0};
    auto decode = [&] {
        // Each its own memory; together they keep what one would.
        PictureScratch scratch{};
        scratch.kept_most = picture_scratch_kept_bytes / threads;
        for (std::size_t i = next++; i < count; i = next++) {
            FileReport report = make_one(files[i], out_paths[i], box_width, box_height, view, &scratch);
            std::lock_guard guard(lock);
            reports[i] = std::move(report);
            done[i] = 1;
            made.notify_one();
        }
        picture_scratch_free(&scratch);
        picture_loader_end_thread();
    };
    std::vector<std::thread> decoders;
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            decoders.emplace_back(decode);
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
    }
    if (decoders.empty()) decode();
    for (std::size_t i = 0; i < count; ++i) {
        FileReport report;
        {
            std::unique_lock guard(lock);
            made.wait(guard, [&] { return done[i] != 0; });
            report = std::move(reports[i]);
        }
        put_report(report);
        failed |= report.failed;
    }
    for (std::thread& decoder : decoders) decoder.join();
    return failed;
}

int processors() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// -j's number: 1 to 4096, or 0 for one per processor; 0 when the text is
// none of these.
int parse_jobs(std::string_view text, int* jobs) {
    int number = 0;
    if (parse_side(text, &number) != 1 || number > 4096) return 0;
    *jobs = number ? number : processors();
    return 1;
}

int run(const std::vector<Argument>& arguments) {
    int box_width = 128, box_height = 128;
    int view = 0;
    int jobs = processors();
    const Argument* out_folder = nullptr;
    std::size_t first_file = arguments.size();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view arg = arguments[i].text;
        if (arg == "--") {
            first_file = i + 1;
            break;
        }
        if (arg == "-h" || arg == "--help") {
            put_text(stdout, usage_text);
            return 0;
        }
        if (arg == "--box") {
            const int parsed = ++i == arguments.size() ? 0 : parse_box(arguments[i].text, &box_width, &box_height);
            if (parsed == -1) return usage_error("--box sides go from 0 to 65535");
            if (parsed != 1) return usage_error("--box wants N or WxH");
        } else if (arg == "--view") {
            view = 1;
        } else if (arg == "-j") {
            if (++i == arguments.size() || !parse_jobs(arguments[i].text, &jobs))
                return usage_error("-j wants a number from 0 to 4096");
        } else if (arg == "-o") {
            if (++i == arguments.size() || arguments[i].path.empty()) return usage_error("-o wants a folder");
            out_folder = &arguments[i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option");
        } else {
            first_file = i;
            break;
        }
    }
    if (first_file >= arguments.size()) return usage_error("no file given");
    PathString folder;
    if (out_folder) {
        folder = out_folder->path;
        if (!make_folder(folder)) {
            complain("cannot make the folder " + out_folder->text);
            return 1;
        }
#ifdef _WIN32
        if (!is_separator(folder.back())) folder += L'\\';
#else
        if (!is_separator(folder.back())) folder += '/';
#endif
    }

    // Named by position, whatever becomes of the earlier files.
    std::vector<PathString> out_paths;
    std::vector<PathString> names_given;
    for (std::size_t i = first_file; i < arguments.size(); ++i)
        out_paths.push_back(out_folder ? folder + output_name(file_name_of(arguments[i].path), names_given) : PathString());
    const std::vector<Argument> files(arguments.begin() + std::ptrdiff_t(first_file), arguments.end());
    // An input named like a thumbnail of this run may be one an earlier file
    // writes: one at a time, it is read as -j 1 reads it.
    for (const Argument& file : files) {
        for (const PathString& name : names_given) {
            if (same_name(file_name_of(file.path), name)) jobs = 1;
        }
    }
    return make_all(files, out_paths, box_width, box_height, view, jobs);
}

}  // namespace

#ifdef _WIN32
// Built with -municode: the arguments as UTF-16, exactly as given.
int wmain(int argc, wchar_t** argv) {
    std::vector<Argument> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], utf8_of(argv[i])});
    return run(arguments);
}
#else
int main(int argc, char** argv) {
    std::vector<Argument> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], argv[i]});
    return run(arguments);
}
#endif
