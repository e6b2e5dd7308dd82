/*
 * Classifies code points as punctuation or white space and walks UTF-8 text for the review rules.
 * next_char wraps the decoder, and is_punct_only uses both. break_length_at and without_line_ends
 * handle the line break forms found in subtitles.
 */
#include "review/text.h"

#include "align/char_classes.h"
#include "encoding/encode_text.h"
#include "encoding/unicode_props.h"

namespace lintora::inline review {

bool is_punct_or_space(char32_t c) {
  // U+FEFF, the byte-order mark, counts as space, so a leading BOM does not by itself make a text
  // more than punctuation.
  if (is_white_space(c) || c == 0xFEFF) return true;
  // ASCII symbols such as '$', '+', '<', '=' and '|' are not listed, so they count as text.
  if (c < 0x80) {
    // ASCII punctuation of category P, and the tilde
    return c == '!' || c == '"' || c == '#' || c == '%' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
           c == ',' || c == '-' || c == '.' || c == '/' || c == ':' || c == ';' || c == '?' || c == '@' || c == '[' ||
           c == '\\' || c == ']' || c == '_' || c == '{' || c == '}' || c == '~';
  }
  if (align::is_punct(c)) return true;
  return c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB || c == 0xBF ||
         (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x3001 && c <= 0x3003) ||
         (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301F) || c == 0x3030 || c == 0x303D ||
         c == 0x30FB || (c >= 0xFE10 && c <= 0xFE19) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFE50 && c <= 0xFE6B) || (c >= 0xFF01 && c <= 0xFF03) || (c >= 0xFF05 && c <= 0xFF0A) ||
         (c >= 0xFF0C && c <= 0xFF0F) || c == 0xFF1A || c == 0xFF1B || c == 0xFF1F || c == 0xFF20 ||
         (c >= 0xFF3B && c <= 0xFF3D) || c == 0xFF3F || c == 0xFF5B || c == 0xFF5D || c == 0xFF5E ||
         (c >= 0xFF5F && c <= 0xFF65);
}

char32_t next_char(std::string_view s, size_t* i) { return next_code_point(s, i); }

bool is_punct_only(std::string_view s) {
  for (size_t i = 0; i < s.size();)
    if (!is_punct_or_space(next_char(s, &i))) return false;
  return true;
}

size_t break_length_at(std::string_view s, size_t at) {
  if (at >= s.size()) return 0;
  // "\r\n" is one break of 2 bytes and a lone "\r" a break of 1. For "a\\Nb" at position 1 the
  // result is 2: the backslash plus the letter.
  if (s[at] == '\r') return at + 1 < s.size() && s[at + 1] == '\n' ? 2 : 1;
  if (s[at] == '\n') return 1;
  if (s[at] == '\\' && at + 1 < s.size() && (s[at + 1] == 'N' || s[at + 1] == 'n')) return 2;
  return 0;
}

std::string without_line_ends(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Only CR and LF bytes are removed; the ASS "\N" escapes are kept.
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace lintora::inline review
