// UTF-16 decoding as one loop for both readers: the plain one and the one that maps the text back
// to the file's bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace lintora::inline encoding {

// UTF-16 without its mark: sink.put(cp, from) for each character, `from` being the offset in
// `bytes` of its first unit. An odd last byte is ignored, unpaired surrogates become U+FFFD.
template <class Sink>
void decode_utf16_to(std::string_view bytes, bool big_endian, Sink& sink) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t units = bytes.size() / 2;
  auto unit_at = [&](size_t k) -> char32_t {
    const unsigned char a = p[2 * k], b = p[2 * k + 1];
    return big_endian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
  };
  size_t k = 0;
  while (k < units) {
    const size_t from = 2 * k;
    const char32_t u = unit_at(k++);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (k < units) {
        const char32_t low = unit_at(k);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          ++k;
          sink.put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), from);
          continue;
        }
      }
      sink.put(0xFFFD, from);  // the next unit is read on its own
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      sink.put(0xFFFD, from);
    } else {
      sink.put(u, from);
    }
  }
}

}  // namespace lintora::inline encoding
