// Comma lists: fields separated by commas, as the font setting, the toolbar
// layout and the open-with operation store them. A double quote switches a
// quoted state in which commas belong to the field; inside a field a doubled
// double quote stands for one double quote, any other one is dropped.
// Shift-JIS trail bytes are never a comma or a double quote, so the text is
// scanned byte by byte.
#pragma once

#include <cstddef>

// Position of the comma that ends the field starting at `start`, or the
// text's length when no comma ends it.
std::size_t field_end(std::size_t start, const char* text);

// Takes the first field of `text` into `*field`, a zero-filled GlobalAlloc
// block the caller frees with GlobalFree, and returns the rest of the list
// after its comma. Returns null when nothing follows that comma (so a
// trailing comma yields no empty last field). An empty or null text, or a
// failed allocation, gives a null field and a null result.
const char* next_field(const char* text, char** field);

// The text as one field: a copy when it holds no comma and no double quote,
// otherwise in double quotes with each double quote doubled. A zero-filled
// GlobalAlloc block the caller frees with GlobalFree; null when out of memory.
char* quote_field(const char* text);
