// Opening a picture file by the path the file system knows it by: exact
// UTF-16 on Windows, so that names code page 932 cannot hold are read as
// themselves; the host's own bytes elsewhere.
#pragma once

#include <cstdio>

#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

// The file opened for binary reading, or null. Only regular files are
// opened: a FIFO, a pipe or a device could block the reader for ever (or
// never end), and a directory holds no picture.
std::FILE* open_picture_file(const PathChar* path);
