// The toolbar layout string: "-1" and then, for each button from left to
// right, a comma and the button's index in the toolbar's table of seventeen
// button kinds. It comes from the INI file, which the user can edit, so
// reading it takes whatever text it finds.
#pragma once

#include <cstddef>

// Button kinds in the toolbar's table: index 0 is the separator.
inline constexpr int kToolbarKinds = 17;
// The longest layout string, without its terminator.
inline constexpr std::size_t kToolbarLayoutMax = 510;
// The largest number of buttons a layout string of that length can name.
inline constexpr int kToolbarLayoutMaxButtons = int(kToolbarLayoutMax / 2);

// The table indices the string lists, in order, into indices (room for
// capacity); returns how many. Fields are split as comma lists are; each is
// read as atoi reads a number (blanks, an optional sign, digits; no digits
// gives 0), and only values 0 to 16 name a button. Null or empty gives 0.
int toolbar_layout_parse(const char* layout, int* indices, int capacity);

// "-1" and ",%d" for each index into out (size bytes); a field that would
// make the text longer than 510 characters (or than out holds) ends it.
// Returns the number of indices written.
int toolbar_layout_format(const int* indices, int count, char* out, std::size_t size);
