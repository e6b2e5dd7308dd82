// normalize_text and byte offsets.
#include "align/normalize.h"

#include "align/char_classes.h"
#include "align/markup.h"
#include "align/utf8.h"

namespace lintora::inline align {

NormalizedText normalize_text(std::string_view text, bool skip_markup) {
  NormalizedText out;
  size_t starts = 0;  // bytes that can begin a character: an upper bound of the characters kept
  for (char byte : text) starts += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  out.folded.reserve(starts);
  out.raw.reserve(starts);
  out.offsets.reserve(starts);
  for (size_t at = 0; at < text.size();) {
    if (size_t m = skip_markup ? markup_length_at(text, at) : 0) {
      at += m;
      continue;
    }
    Utf8Char u = decode_utf8_at(text, at);
    if (!is_white_space(u.code)) {
      out.raw.push_back(u.code);
      out.offsets.push_back(at);
      out.folded.push_back(fold_char(u.code));
    }
    at += u.length;
  }
  out.text.assign(text);
  return out;
}

size_t byte_offset_at(const NormalizedText& t, size_t i) {
  return i < t.offsets.size() ? t.offsets[i] : t.text.size();
}

std::string utf8_of(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

}  // namespace lintora::inline align
