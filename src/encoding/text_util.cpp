// UTF-8 helpers shared by the commands.
#include "encoding/text_util.h"

#include "encoding/utf8_step.h"

namespace lintora::inline encoding {

namespace {

// Length of the well-formed sequence at s[i], or 0 when it is ill-formed;
// `bad` then receives the length of the maximal ill-formed prefix (at least 1).
size_t sequence_length(std::string_view s, size_t i, size_t& bad) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  bad = 1;
  if (p[i] < 0x80) return 1;
  const Utf8Step step = utf8_step(p, i, s.size());
  bad = step.length;
  return step.ok ? step.length : 0;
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
