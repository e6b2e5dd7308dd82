// Character classes: the white-space and punctuation sets, the fold table and the two group maps.
#include "align/char_classes.h"

#include <array>
#include <span>
#include <string_view>

#include "align/char_groups.h"
#include "align/utf8.h"

namespace lintora::inline align {

// ASCII punctuation is every printable character that is neither a letter, a digit nor the space
// 0x20; beyond ASCII only the listed code points count.
bool is_punct(char32_t c) {
  if (c < 0x80) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
  }
  switch (c) {
    case 0x00B7:
    case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x2026:
    case 0x3000: case 0x3001: case 0x3002: case 0x300A: case 0x300B: case 0x3010: case 0x3011:
    case 0xFF01: case 0xFF08: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F:
      return true;
    default:
      return false;
  }
}

char32_t fold_char(char32_t c) {
  // ASCII capitals are lowered by adding 0x20, e.g. 'A' 0x41 becomes 'a' 0x61.
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
  // Only the listed wide and typographic forms map to ASCII; full-width letters and any other
  // character come back unchanged.
  switch (c) {
    case 0x2013: case 0x2014: case 0xFF0D: return U'-';
    case 0x2018: case 0x2019: return U'\'';
    case 0x201C: case 0x201D: return U'"';
    case 0x2026: case 0x3002: return U'.';
    case 0x3001: case 0xFF0C: return U',';
    case 0x300A: return U'<';
    case 0x300B: return U'>';
    case 0x3010: case 0xFF3B: return U'[';
    case 0x3011: case 0xFF3D: return U']';
    case 0xFF01: return U'!';
    case 0xFF08: return U'(';
    case 0xFF09: return U')';
    case 0xFF1A: return U':';
    case 0xFF1B: return U';';
    case 0xFF1F: return U'?';
    default: return c;
  }
}

namespace {

// Character -> group number for one table; every group character lies in the BMP.
struct GroupMap {
  // One byte per BMP code point, with 0 meaning no group.
  std::array<uint8_t, 0x10000> group{};

  explicit GroupMap(std::span<const char8_t* const> table) {
    uint8_t number = 0;
    for (const char8_t* entry : table) {
      // Incremented before the entry is read, so the first group is 1 and 0 stays free for none.
      ++number;
      std::string_view text(reinterpret_cast<const char*>(entry));
      for (size_t at = 0; at < text.size();) {
        Utf8Char u = decode_utf8_at(text, at);
        at += u.length;
        // Characters beyond the BMP are skipped.
        if (u.code < group.size()) group[u.code] = number;  // a later group overwrites an earlier one
      }
    }
  }

  // Any character beyond the BMP has no group.
  uint8_t operator()(char32_t c) const { return c < group.size() ? group[c] : 0; }
};

// Built on first use; the initialisation of a function-local static is thread-safe.
const GroupMap& homophone_map() {
  static const GroupMap map(homophone_groups());
  return map;
}

const GroupMap& shape_map() {
  static const GroupMap map(shape_groups());
  return map;
}

}  // namespace

uint8_t homophone_group(char32_t c) { return homophone_map()(c); }

uint8_t shape_group(char32_t c) { return shape_map()(c); }

bool is_homophone(char32_t a, char32_t b) {
  // A character is never its own homophone; both characters need the same nonzero group, and one
  // listed in two groups matches only members of the later group.
  if (a == b) return false;
  uint8_t g = homophone_group(a);
  return g != 0 && g == homophone_group(b);
}

bool is_similar_shape(char32_t a, char32_t b) {
  if (a == b) return false;
  uint8_t g = shape_group(a);
  return g != 0 && g == shape_group(b);
}

}  // namespace lintora::inline align
