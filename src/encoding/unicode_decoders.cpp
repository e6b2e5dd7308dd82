// UTF-8 (strict check and lenient decoding) and UTF-16 decoders.
#include <cstdint>
#include <cstring>

#include "encoding/decode_text.h"
#include "encoding/utf16_decoder.h"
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
    const Utf8Step step = utf8_step(p, i, n);
    if (!step.ok) return false;
    i += step.length;
  }
  return true;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  struct Sink {
    std::string out;
    void put(char32_t cp, size_t) { append_utf8(out, cp); }
  } sink;
  sink.out.reserve(bytes.size());
  decode_utf16_to(bytes, big_endian, sink);
  return std::move(sink.out);
}

}  // namespace lintora::inline encoding
