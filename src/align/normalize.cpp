// normalize_text and byte offsets.
#include "align/normalize.h"

#include <algorithm>

#include "align/tables/attach_table.h"
#include "align/char_classes.h"
#include "align/markup.h"
#include "align/utf8.h"

namespace lintora::inline align {

// Walks the text one unit at a time and records only units that count, so white space and leading
// attachments vanish while attachments travel inside their base unit's byte length; the input is
// copied into `text` so the stored offsets can be decoded again later.
NormalizedText normalize_text(std::string_view text, bool skip_markup) {
  NormalizedText out;
  size_t starts = 0;  // bytes that can begin a character: an upper bound of the characters kept
  // Counts bytes that are not UTF-8 continuation bytes (top bits 10): "a好" gives 2; dropped spaces
  // and attachments only make the real count smaller.
  for (char byte : text) starts += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  out.folded.reserve(starts);
  out.raw.reserve(starts);
  out.offsets.reserve(starts);
  for (size_t at = 0; at < text.size();) {
    // Markup is tested before decoding, so an escape like "\N" is skipped whole instead of keeping
    // "\" and "N" as characters.
    if (size_t m = skip_markup ? markup_length_at(text, at) : 0) {
      at += m;
      continue;
    }
    const TextUnit unit = text_unit_at(text, at);
    if (unit.counts) {
      out.raw.push_back(unit.code);
      out.offsets.push_back(at);
      out.folded.push_back(fold_char(unit.code));
    }
    at += unit.length;
  }
  out.text.assign(text);
  return out;
}

namespace {

bool in_ranges(char32_t c, const CodeRange* ranges, size_t count) {
  const CodeRange* end = ranges + count;
  // Binary search for the first range starting above c; only the range just before it can hold c,
  // which assumes the table is sorted by `first`.
  const CodeRange* it = std::upper_bound(ranges, end, c, [](char32_t v, const CodeRange& r) { return v < r.first; });
  return it != ranges && c <= (it - 1)->last;
}

bool is_pictographic(char32_t c) { return c >= 0xA9 && in_ranges(c, kPictographicRanges, kPictographicRangeCount); }

bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

}  // namespace

bool is_attaching(char32_t c) {
  // Cheap rejection before the table search for the most frequent characters.
  if (c < 0x300 || (c >= 0x3400 && c <= 0x9FFF)) return false;  // Latin-1 and the common hanzi: never
  return c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
         in_ranges(c, kMarkRanges, kMarkRangeCount);
}

TextUnit text_unit_at(std::string_view text, size_t at) {
  const Utf8Char u = decode_utf8_at(text, at);
  if (is_white_space(u.code) || is_attaching(u.code)) return {u.code, u.length, false};
  const bool pictographic = is_pictographic(u.code);
  size_t end = at + u.length;
  // Only one following indicator joins, so a third indicator begins a new flag.
  if (is_regional_indicator(u.code) && end < text.size()) {
    const Utf8Char pair = decode_utf8_at(text, end);
    if (is_regional_indicator(pair.code)) end += pair.length;
  }
  // Every attaching character starts with a byte of 0xCC or more (U+0300 and up).
  while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0xCC) {
    const Utf8Char next = decode_utf8_at(text, end);
    if (!is_attaching(next.code)) break;
    end += next.length;
    // In an emoji sequence the joiner takes the next emoji along.
    if (next.code == 0x200D && pictographic && end < text.size()) {
      const Utf8Char joined = decode_utf8_at(text, end);
      if (is_pictographic(joined.code)) end += joined.length;
    }
  }
  // The code is the base character; the length spans it with every attachment taken in.
  return {u.code, end - at, true};
}

// Decodes the unit again from its stored offset, so `t.text` must be the text the offsets were
// taken from.
std::string_view unit_text(const NormalizedText& t, size_t i) {
  const size_t at = t.offsets[i];
  return std::string_view(t.text).substr(at, text_unit_at(t.text, at).length);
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
