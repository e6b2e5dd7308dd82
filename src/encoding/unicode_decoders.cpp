// UTF-8 (strict check and lenient decoding) and UTF-16 decoders.
#include <cstdint>
#include <cstring>

#include "encoding/decode_text.h"
#include "encoding/utf8_append.h"
#include "encoding/utf8_step.h"

namespace lintora::inline encoding {

using encoding::append_utf8;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the run of ASCII bytes starting at i.
size_t ascii_run(const unsigned char* p, size_t i, size_t n) {
  size_t j = i;
  while (j + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + j, 8);
    if (w & 0x8080808080808080ULL) break;
    j += 8;
  }
  while (j < n && p[j] < 0x80) ++j;
  return j - i;
}

}  // namespace

// The WHATWG UTF-8 decoder: a lead byte fixes how many continuation bytes follow and the
// allowed range of the first one; a byte outside that range ends the ill-formed subpart
// and is processed again on its own.
std::string decode_utf8_lenient(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  std::string out;
  out.reserve(n + n / 8);
  size_t i = 0;
  while (i < n) {
    size_t run = ascii_run(p, i, n);
    if (run) {
      out.append(bytes.data() + i, run);
      i += run;
      continue;
    }
    const Utf8Step step = utf8_step(p, i, n);
    if (step.ok) out.append(bytes.data() + i, step.length);
    else append_utf8(out, kReplacement);  // the byte after the subpart (if any) starts afresh
    i += step.length;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    i += ascii_run(p, i, n);
    if (i >= n) break;
    const unsigned char b = p[i];
    size_t needed;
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
      return false;
    }
    if (n - i - 1 < needed) return false;
    for (size_t k = 1; k <= needed; ++k) {
      if (p[i + k] < lower || p[i + k] > upper) return false;
      lower = 0x80;
      upper = 0xBF;
    }
    i += needed + 1;
  }
  return true;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t units = bytes.size() / 2;  // an odd last byte is ignored
  auto unit_at = [&](size_t k) -> char32_t {
    const unsigned char a = p[2 * k], b = p[2 * k + 1];
    return big_endian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
  };
  std::string out;
  out.reserve(units * 2);
  size_t k = 0;
  while (k < units) {
    const char32_t u = unit_at(k++);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (k < units) {
        const char32_t low = unit_at(k);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          ++k;
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          continue;
        }
      }
      append_utf8(out, kReplacement);  // the next unit is read on its own
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace lintora::inline encoding
