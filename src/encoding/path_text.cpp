// File names between bytes and the page's text.
#include "encoding/path_text.h"

#include "encoding/utf8_step.h"

namespace lintora::inline encoding {

namespace {

void append_byte_char(std::string& out, unsigned char b) {
  // Byte 0x80 maps to kPathByteFirst and 0xFF to kPathByteLast. For example, 0x80 becomes
  // U+10FE80, written as F4 8F BA 80.
  const char32_t c = kPathByteFirst + (b - 0x80);
  out += static_cast<char>(0xF0 | (c >> 18));
  out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// The code point of a well-formed four-byte sequence at p.
char32_t four_byte_code(const unsigned char* p) {
  return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
         char32_t(p[3] & 0x3F);
}

}  // namespace

std::string path_text_of(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      out += static_cast<char>(p[i++]);
      continue;
    }
    const Utf8Step step = utf8_step(p, i, n);
    // A well-formed character already inside the private range is carried byte by byte. Otherwise
    // path_bytes_of would turn it into a single byte and the round trip would break.
    const bool own_range = step.ok && step.length == 4 && four_byte_code(p + i) >= kPathByteFirst &&
                           four_byte_code(p + i) <= kPathByteLast;
    if (step.ok && !own_range) {
      out.append(bytes.substr(i, step.length));
    } else {
      // Each byte of an ill-formed subpart becomes one range character.
      for (size_t k = 0; k < step.length; ++k) append_byte_char(out, p[i + k]);
    }
    i += step.length;
  }
  return out;
}

std::string path_bytes_of(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    // Only a lead of 0xF0 or above with four bytes left can start a range character; every other
    // byte is copied as it is.
    if (p[i] >= 0xF0 && i + 4 <= n) {
      const Utf8Step step = utf8_step(p, i, n);
      if (step.ok && step.length == 4) {
        const char32_t c = four_byte_code(p + i);
        // A range character turns back into its byte: U+10FE80 gives 0x80.
        if (c >= kPathByteFirst && c <= kPathByteLast) out += static_cast<char>(0x80 + (c - kPathByteFirst));
        else out.append(text.substr(i, 4));
        i += 4;
        continue;
      }
    }
    out += static_cast<char>(p[i++]);
  }
  return out;
}

}  // namespace lintora::inline encoding
