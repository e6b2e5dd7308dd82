// UTF-8 helpers shared by the commands of src/lib.
#include "encoding/text_util.h"

namespace lintora::inline encoding {

namespace {

// Length of the well-formed sequence at s[i], or 0 when it is ill-formed;
// `bad` then receives the length of the maximal ill-formed prefix (at least 1).
size_t sequence_length(std::string_view s, size_t i, size_t& bad) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    unsigned char t = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (t < l || t > h) return 0;
    bad = k + 1;
  }
  return need + 1;
}

uint32_t code_point_at(std::string_view s, size_t i, size_t len) {
  const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[k])); };
  switch (len) {
    case 1: return b(i);
    case 2: return ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F);
    case 3: return ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    default:
      return ((b(i) & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
  }
}

}  // namespace

uint64_t count_non_white_space(std::string_view text) {
  uint64_t n = 0;
  size_t i = 0, bad = 0;
  while (i < text.size()) {
    size_t len = sequence_length(text, i, bad);
    if (len == 0) {
      // Not expected for decoded text; an ill-formed byte counts as one replacement character.
      ++n;
      i += bad;
      continue;
    }
    if (!is_white_space(code_point_at(text, i, len))) ++n;
    i += len;
  }
  return n;
}

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0, end = text.size(), bad = 0;
  while (begin < end) {
    size_t len = sequence_length(text, begin, bad);
    if (len == 0 || !is_white_space(code_point_at(text, begin, len))) break;
    begin += len;
  }
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t len = sequence_length(text, start, bad);
    if (len != end - start || !is_white_space(code_point_at(text, start, len))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace lintora::inline encoding
