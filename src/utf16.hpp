// UTF-8 to UTF-16, for consoles that take wide characters.
#pragma once

#include <cstddef>

// Converts `size` bytes of UTF-8 into UTF-16 code units at `units` and returns
// how many it wrote. A byte that does not begin or continue a well-formed
// sequence (an overlong form, a surrogate, a sequence cut short) becomes one
// U+FFFD. Requires `units` to hold `size` code units: no sequence gives more
// units than it has bytes.
//   "1:" -> u"1:"                  "\xeb\xb0\x9c" (발) -> u"\xbc1c"
//   "\xf0\x9f\x98\x80" -> u"\xd83d\xde00"     "\xeb\xb0" -> u"\xfffd\xfffd"
std::size_t utf8_to_utf16(const char* bytes, std::size_t size, char16_t* units);

// Returns where to cut the `size` bytes at `bytes`, at `limit` or up to three
// bytes before it, so that no UTF-8 sequence is cut in two and the pieces
// convert as the whole would; `limit` where no sequence ends there.
// Requires `limit <= size`.
//   ("ab\xeb\xb0\x9c", 5, 3) -> 2      ("ab\xeb\xb0\x9c", 5, 2) -> 2
std::size_t utf8_cut(const char* bytes, std::size_t size, std::size_t limit);
