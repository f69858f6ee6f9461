// Small helpers shared by the test executables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/packed_dib.h"
#include "pictures/picture_file.h"

using Bytes = std::vector<std::uint8_t>;

// Path of a file in tests/fixtures.
std::string fixture_path(const std::string& name);

// A test's own path (code page text) as the picture loader takes it.
std::basic_string<PathChar> picture_path(const std::string& path);
#ifdef _WIN32
// Code page text in UTF-16, as the shell and file operations take paths.
std::wstring wide_text(const std::string& text);
// UTF-16 in the code page, '?' where it has no character.
std::string code_page_text(const std::wstring& text);
#endif

Bytes read_file_bytes(const std::string& path);
// The file at path through one of the readers that take a whole picture;
// null when it cannot be opened or the reader refuses it.
PackedDib read_picture_with(const std::string& path, PackedDib (*reader)(std::FILE* file));
bool write_file_bytes(const std::string& path, const Bytes& bytes);

// A fresh empty folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a name, with the platform's separator.
    std::string file(const std::string& name) const;

private:
    std::string path_;
};
