// The gb18030 decoder of the WHATWG Encoding Standard (replacement mode) as one state machine for
// both readers: the plain one and the one that maps the text back to the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "encoding/gb18030_tables.h"

namespace lintora::inline encoding::gb18030 {

// The "index gb18030 ranges code point" of a four-byte pointer, or 0 when there is none.
char32_t four_byte_code_point(uint32_t pointer);

// Feeds the decoded text to `sink`: sink.ascii(from, to) for a run of ASCII bytes, which decode to
// themselves, and sink.put(cp, from) for one character (U+FFFD for an error) read from the bytes
// starting at `from`. Returns whether any error was replaced.
//
// The standard keeps up to three pending bytes and, on an error, puts some of them back in front of
// the input. The pending bytes are always the ones just before i, so the character being read starts
// at `lead`, and putting bytes back is a step back in the input.
template <class Sink>
bool decode(std::string_view bytes, Sink& sink) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  bool error = false;
  auto replace = [&](size_t from) {
    error = true;
    sink.put(0xFFFD, from);
  };
  unsigned first = 0, second = 0, third = 0;
  size_t lead = 0, i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (third != 0) {
      if (b < 0x30 || b > 0x39) {
        // second, third and this byte are read again
        first = second = third = 0;
        i -= 2;
        replace(lead);
        continue;
      }
      const uint32_t pointer =
          (first - 0x81) * (10 * 126 * 10) + (second - 0x30) * (10 * 126) + (third - 0x81) * 10 + (b - 0x30);
      first = second = third = 0;
      ++i;
      const char32_t cp = four_byte_code_point(pointer);
      if (cp == 0) {
        replace(lead);
      } else {
        sink.put(cp, lead);
      }
      continue;
    }
    if (second != 0) {
      if (b >= 0x81 && b <= 0xFE) {
        third = b;
        ++i;
        continue;
      }
      // second and this byte are read again
      first = second = 0;
      i -= 1;
      replace(lead);
      continue;
    }
    if (first != 0) {
      if (b >= 0x30 && b <= 0x39) {
        second = b;
        ++i;
        continue;
      }
      const unsigned lead_byte = first;
      first = 0;
      char32_t cp = 0;
      if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE)) {
        const unsigned offset = b < 0x7F ? 0x40 : 0x41;
        cp = kTwoByteIndex[(lead_byte - 0x81) * 190 + (b - offset)];
      }
      if (cp != 0) {
        sink.put(cp, lead);
        ++i;
        continue;
      }
      if (b >= 0x80) ++i;  // an ASCII byte is read again
      replace(lead);
      continue;
    }
    if (b < 0x80) {
      // the whole ASCII run at once
      size_t j = i + 1;
      while (j < n && p[j] < 0x80) ++j;
      sink.ascii(i, j);
      i = j;
      continue;
    }
    lead = i;
    ++i;
    if (b == 0x80) {
      sink.put(0x20AC, lead);
    } else if (b <= 0xFE) {
      first = b;
    } else {
      replace(lead);
    }
  }
  if (first != 0 || second != 0 || third != 0) replace(lead);
  return error;
}

}  // namespace lintora::inline encoding::gb18030
