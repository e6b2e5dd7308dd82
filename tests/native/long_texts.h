// Long texts for the long-line tests and benchmark: a script of hanzi sentences and the same text
// read as one line with one character in fifty misheard.
#pragma once

#include <cstdint>
#include <string>

#include "encoding/utf8_append.h"

namespace lintora::testing {

// A script of n characters (hanzi, a full stop every 10 to 25) and the same text with one character
// in fifty replaced; the texts never repeat, so each piece has one place in the script.
inline void make_long_texts(size_t n, std::string& script, std::string& line, uint64_t seed = 99) {
  uint64_t state = seed;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  };
  size_t until_stop = 10 + next() % 16;
  for (size_t k = 0; k < n; ++k) {
    char32_t c = 0x4E00 + next() % 3000;
    if (--until_stop == 0) {
      c = U'。';
      until_stop = 10 + next() % 16;
    }
    append_utf8(script, c);
    append_utf8(line, c != U'。' && next() % 50 == 0 ? 0x4E00 + next() % 3000 : c);
  }
}

}  // namespace lintora::testing
