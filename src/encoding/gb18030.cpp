// The gb18030 decoder of the WHATWG Encoding Standard (replacement mode).
#include <algorithm>

#include "encoding/decode_text.h"
#include "encoding/gb18030_tables.h"
#include "encoding/utf8_append.h"

namespace lintora::inline encoding {

using encoding::append_utf8;

namespace {

constexpr char32_t kNone = 0;

// The "index gb18030 ranges code point" of a four-byte pointer, or kNone.
char32_t four_byte_code_point(uint32_t pointer) {
  using namespace gb18030;
  if (pointer >= 189000 && pointer <= 1237575) return 0x10000 + (pointer - 189000);
  if (pointer >= kFourByteBmpPointers) return kNone;
  const FourByteRange* end = kFourByteRanges + kFourByteRangeCount;
  const FourByteRange* it =
      std::upper_bound(kFourByteRanges, end, pointer, [](uint32_t p, const FourByteRange& r) { return p < r.pointer; });
  --it;  // the first range starts at pointer 0
  if (it->code_point == 0) return kNone;
  return it->code_point + (pointer - it->pointer);
}

}  // namespace

// The standard's decoder keeps up to three pending bytes and, on an error, puts some of them
// back in front of the input. The pending bytes are always the bytes just before the current
// one, so "putting back" is a step back in the input.
std::string decode_gb18030(std::string_view bytes, bool* had_error) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  std::string out;
  out.reserve(n + n / 2);
  bool error = false;
  auto replace = [&] {
    error = true;
    append_utf8(out, 0xFFFD);
  };
  unsigned first = 0, second = 0, third = 0;
  size_t i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (third != 0) {
      if (b < 0x30 || b > 0x39) {
        // second, third and this byte are read again
        first = second = third = 0;
        i -= 2;
        replace();
        continue;
      }
      const uint32_t pointer =
          (first - 0x81) * (10 * 126 * 10) + (second - 0x30) * (10 * 126) + (third - 0x81) * 10 + (b - 0x30);
      first = second = third = 0;
      ++i;
      const char32_t cp = four_byte_code_point(pointer);
      if (cp == kNone) {
        replace();
      } else {
        append_utf8(out, cp);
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
      replace();
      continue;
    }
    if (first != 0) {
      if (b >= 0x30 && b <= 0x39) {
        second = b;
        ++i;
        continue;
      }
      const unsigned lead = first;
      first = 0;
      char32_t cp = kNone;
      if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE)) {
        const unsigned offset = b < 0x7F ? 0x40 : 0x41;
        cp = gb18030::kTwoByteIndex[(lead - 0x81) * 190 + (b - offset)];
      }
      if (cp != kNone) {
        append_utf8(out, cp);
        ++i;
        continue;
      }
      if (b >= 0x80) ++i;  // an ASCII byte is read again
      replace();
      continue;
    }
    if (b < 0x80) {
      // copy the whole ASCII run at once
      size_t j = i + 1;
      while (j < n && p[j] < 0x80) ++j;
      out.append(bytes.data() + i, j - i);
      i = j;
      continue;
    }
    ++i;
    if (b == 0x80) {
      append_utf8(out, 0x20AC);
    } else if (b <= 0xFE) {
      first = b;
    } else {
      replace();
    }
  }
  if (first != 0 || second != 0 || third != 0) replace();
  if (had_error) *had_error = error;
  return out;
}

}  // namespace lintora::inline encoding
