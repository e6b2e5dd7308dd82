// The gb18030 encoder (the inverse of the decoder's tables) and UTF-16 encoding.
#include "encoding/encode_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "encoding/gb18030_tables.h"

namespace lintora::inline encoding {

namespace {

// Code point -> first two-byte pointer + 1 (0: none), and the four-byte BMP ranges by code point.
struct Gb18030Inverse {
  // Indexed by BMP code point. Each entry holds the first two-byte pointer plus one, so 0 means
  // the code point has no two-byte form.
  std::vector<uint16_t> two_byte;
  struct Range {
    char32_t code_point;
    uint32_t pointer;
    uint32_t length;
  };
  // Sorted by code point once built, so append_gb18030 can find a code point's range with a binary
  // search.
  std::vector<Range> four_byte;
};

const Gb18030Inverse& inverse() {
  // Built on the first call only; every later call shares the same table.
  static const Gb18030Inverse table = [] {
    using namespace gb18030;
    Gb18030Inverse t;
    t.two_byte.assign(0x10000, 0);
    // the first pointer of a code point wins (U+3000 has two)
    for (size_t p = 0; p < kTwoBytePointers; ++p) {
      const char32_t cp = kTwoByteIndex[p];
      if (cp != 0 && t.two_byte[cp] == 0) t.two_byte[cp] = static_cast<uint16_t>(p + 1);
    }
    for (size_t k = 0; k < kFourByteRangeCount; ++k) {
      // A range runs up to the next range's pointer; the last one ends at kFourByteBmpPointers.
      const uint32_t next = k + 1 < kFourByteRangeCount ? kFourByteRanges[k + 1].pointer : kFourByteBmpPointers;
      // Ranges of code point 0 have no code point and are left out of the inverse.
      if (kFourByteRanges[k].code_point != 0)
        t.four_byte.push_back({kFourByteRanges[k].code_point, kFourByteRanges[k].pointer, next - kFourByteRanges[k].pointer});
    }
    std::sort(t.four_byte.begin(), t.four_byte.end(),
              [](const auto& a, const auto& b) { return a.code_point < b.code_point; });
    return t;
  }();
  return table;
}

void append_utf16_unit(std::string& out, uint32_t unit, bool big_endian) {
  // Splits the low 16 bits into two bytes; big-endian writes the high byte first.
  const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
  out.push_back(big_endian ? hi : lo);
  out.push_back(big_endian ? lo : hi);
}

}  // namespace

char32_t next_code_point(std::string_view s, size_t* i) {
  const auto b = static_cast<unsigned char>(s[*i]);
  const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // A bad lead byte, or a sequence cut off by the end, consumes just one byte, so the next byte is
  // read afresh.
  if (len == 0 || *i + len > s.size()) {
    ++*i;
    return 0xFFFD;
  }
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const auto cb = static_cast<unsigned char>(s[*i + k]);
    // On a byte that is not a continuation, only the lead is consumed; that byte then starts the
    // next call.
    if ((cb & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  *i += len;
  return c;
}

size_t append_gb18030(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return 1;
  }
  if (cp == 0xE5E5) return 0;
  const Gb18030Inverse& t = inverse();
  if (cp < 0x10000 && t.two_byte[cp] != 0) {
    const uint32_t pointer = t.two_byte[cp] - 1u;
    // The pointer splits into lead and trail. Pointer 200 gives lead 0x82 and trail 10, written
    // 0x4A; trails from 0x3F up are shifted by one so byte 0x7F is skipped.
    const uint32_t trail = pointer % 190;
    out.push_back(static_cast<char>(pointer / 190 + 0x81));
    out.push_back(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41)));
    return 2;
  }
  uint32_t pointer;
  if (cp >= 0x10000) {
    // The supplementary planes follow one another from pointer 189000, as in four_byte_code_point.
    pointer = 189000 + (cp - 0x10000);
  } else {
    auto it = std::upper_bound(t.four_byte.begin(), t.four_byte.end(), cp,
                               [](char32_t c, const Gb18030Inverse::Range& r) { return c < r.code_point; });
    // No range starts at or below cp, so it has no four-byte form.
    if (it == t.four_byte.begin()) return 0;
    --it;
    if (cp - it->code_point >= it->length) return 0;  // surrogates and the like
    pointer = it->pointer + (cp - it->code_point);
  }
  // The bytes are the pointer's digits in radixes 126, 10, 126 and 10. Pointer 189000 (U+10000)
  // gives 189000 / 12600 = 15, so the bytes are 0x90 0x30 0x81 0x30.
  out.push_back(static_cast<char>(pointer / 12600 + 0x81));
  out.push_back(static_cast<char>(pointer % 12600 / 1260 + 0x30));
  out.push_back(static_cast<char>(pointer % 1260 / 10 + 0x81));
  out.push_back(static_cast<char>(pointer % 10 + 0x30));
  return 4;
}

std::string encode_gb18030(std::string_view utf8, bool* unencodable) {
  std::string out;
  out.reserve(utf8.size());
  bool missing = false;
  for (size_t i = 0; i < utf8.size();) {
    // A code point without bytes is left out of the output and only flagged.
    if (append_gb18030(out, next_code_point(utf8, &i)) == 0) missing = true;
  }
  if (unencodable) *unencodable = missing;
  return out;
}

std::string encode_utf16(std::string_view utf8, bool big_endian) {
  std::string out;
  out.reserve(utf8.size() * 2);
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = next_code_point(utf8, &i);
    // A supplementary code point becomes a surrogate pair. U+1F600 leaves 0xF600, giving 0xD83D
    // then 0xDE00.
    if (cp >= 0x10000) {
      append_utf16_unit(out, 0xD800 + ((cp - 0x10000) >> 10), big_endian);
      append_utf16_unit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), big_endian);
    } else {
      append_utf16_unit(out, cp, big_endian);
    }
  }
  return out;
}

}  // namespace lintora::inline encoding
