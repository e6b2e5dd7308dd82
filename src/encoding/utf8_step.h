// One step of reading UTF-8 by the WHATWG rule, shared by every UTF-8 reader of the program.
#pragma once

#include <cstddef>

namespace lintora::inline encoding {

struct Utf8Step {
  size_t length;  // bytes taken: a whole character, or one maximal ill-formed subpart
  bool ok;        // a well-formed character
};

// The sequence that starts at p[i] (i < n, p[i] >= 0x80).
inline Utf8Step utf8_step(const unsigned char* p, size_t i, size_t n) {
  const unsigned char b = p[i];
  size_t needed = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    needed = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    needed = 2;
    if (b == 0xE0) lower = 0xA0;
    if (b == 0xED) upper = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    needed = 3;
    if (b == 0xF0) lower = 0x90;
    if (b == 0xF4) upper = 0x8F;
  } else {
    return {1, false};
  }
  size_t j = i + 1;
  while (j - i - 1 < needed && j < n && p[j] >= lower && p[j] <= upper) {
    lower = 0x80;
    upper = 0xBF;
    ++j;
  }
  return {j - i, j - i - 1 == needed};
}

}  // namespace lintora::inline encoding
