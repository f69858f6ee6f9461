// What a picture file holds, told from its first bytes: the loader's one
// dispatch by content (never by the file's name).
#pragma once

#include <cstddef>
#include <cstdio>

enum class PictureFormat { Unknown, Jpeg, Png, Bmp, Gif, Webp };

// The format whose signature the bytes start with; Unknown for none.
PictureFormat picture_format_of(const unsigned char* head, std::size_t bytes);

// The same for the file, read from its start; the stream is left at its start.
PictureFormat picture_format_of(std::FILE* file);
