/*
 * Implements the shared test helpers: fixture and temporary paths, whole-file reads and writes,
 * and code page conversions. Paths are joined with the platform's separator, so callers pass bare
 * names. TempDir makes a new, uniquely numbered folder under the system temporary folder and
 * removes it with its contents on destruction. On Windows the text conversions use the ANSI code
 * page, which the shell tests expect to be 932.
 */
#include "support/test_support.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
constexpr char kSeparator = '\\';
#else
#include <unistd.h>
constexpr char kSeparator = '/';
#endif

std::string fixture_path(const std::string& name) {
    // KORVANE_FIXTURES is a macro naming the fixtures folder.
    std::string path = KORVANE_FIXTURES;
    path += kSeparator;
    path += name;
    return path;
}

PackedDib read_picture_with(const std::string& path, PackedDib (*reader)(std::FILE* file)) {
    // The reader is never called with a null file, and the file is closed whatever the reader
    // returns.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    PackedDib block = reader(file);
    std::fclose(file);
    return block;
}

Bytes read_file_bytes(const std::string& path) {
    Bytes bytes;
    // A file that cannot be opened gives empty Bytes, the same as an empty file.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }
    return bytes;
}

bool write_file_bytes(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // Empty bytes skip fwrite; success also needs fclose to succeed, since buffered data is
    // written only then.
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

TempDir::TempDir() {
    // One counter for every TempDir in the process, atomic so concurrent constructions get
    // different numbers.
    static std::atomic<int> counter{0};
#ifdef _WIN32
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    const unsigned long process = GetCurrentProcessId();
#else
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    base += '/';
    const unsigned long process = (unsigned long)getpid();
#endif
    for (;;) {
        std::string candidate = std::string(base) + "korvane-test-" + std::to_string(process) + "-" +
                                std::to_string(counter++);
        std::error_code error;
        // create_directory returns false without an error when the name exists, so the loop tries
        // the next number; any real error aborts the run.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
        if (error) {
            std::fprintf(stderr, "TempDir: cannot create %s\n", candidate.c_str());
            std::abort();
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, error);
}

std::string TempDir::file(const std::string& name) const { return path_ + kSeparator + name; }

#ifdef _WIN32
std::wstring wide_text(const std::string& text) {
    // A length of -1 includes the terminator in the count, which the resize below removes again.
    const int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(std::size_t(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), units);
    wide.resize(std::size_t(units) - 1);
    return wide;
}

std::string code_page_text(const std::wstring& text) {
    // WC_NO_BEST_FIT_CHARS with "?" as the default turns characters the code page lacks into '?',
    // not into look-alikes.
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, "?", nullptr);
    if (bytes <= 0) return {};
    std::string ansi(std::size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, ansi.data(), bytes, "?", nullptr);
    ansi.resize(std::size_t(bytes) - 1);
    return ansi;
}
#endif

std::basic_string<PathChar> picture_path(const std::string& path) {
#ifdef _WIN32
    return wide_text(path);
#else
    return path;
#endif
}
