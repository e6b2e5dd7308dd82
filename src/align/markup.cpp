// Recognising subtitle markup and carrying it over to a corrected text.
#include "align/markup.h"

#include <vector>

#include "align/char_classes.h"
#include "align/normalize.h"
#include "align/utf8.h"

namespace lintora::inline align {

namespace {

constexpr size_t kMaxTag = 256;  // a longer "<...>" is text that happens to hold angle brackets

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

size_t markup_length_at(std::string_view text, size_t at) {
  if (at >= text.size()) return 0;
  const char c = text[at];
  if (c == '\\' && at + 1 < text.size()) {
    const char e = text[at + 1];
    return e == 'N' || e == 'n' || e == 'h' ? 2 : 0;
  }
  if (c == '{') {
    // An override block holds a backslash command; "{" and "}" around plain words stay text.
    const size_t close = text.find('}', at + 1);
    if (close == std::string_view::npos) return 0;
    const std::string_view inside = text.substr(at + 1, close - at - 1);
    if (inside.find('\\') == std::string_view::npos || inside.find('\n') != std::string_view::npos) return 0;
    return close - at + 1;
  }
  if (c == '<' && at + 1 < text.size()) {
    const char first = text[at + 1];
    if (!(ascii_alnum(first) || first == '/')) return 0;
    for (size_t k = at + 1; k < text.size() && k - at < kMaxTag; ++k) {
      if (text[k] == '>') return k - at + 1;
      if (text[k] == '<' || text[k] == '\n') return 0;
    }
  }
  return 0;
}

std::string strip_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (size_t m = markup_length_at(text, at)) {
      at += m;
      continue;
    }
    out.push_back(text[at++]);
  }
  return out;
}

std::string reinsert_markup(std::string_view subtitle, std::string_view replacement,
                            std::span<const size_t> kept_before_source) {
  // The markup of the subtitle, each with the number of kept characters in front of it.
  struct Piece {
    size_t target;
    std::string_view bytes;
  };
  std::vector<Piece> pieces;
  size_t kept = 0;
  for (size_t at = 0; at < subtitle.size();) {
    if (size_t m = markup_length_at(subtitle, at)) {
      const size_t k = std::min(kept, kept_before_source.empty() ? 0 : kept_before_source.size() - 1);
      pieces.push_back({kept_before_source.empty() ? 0 : kept_before_source[k], subtitle.substr(at, m)});
      at += m;
      continue;
    }
    const TextUnit u = text_unit_at(subtitle, at);
    if (u.counts) ++kept;
    at += u.length;
  }
  if (pieces.empty()) return std::string(replacement);

  std::string out;
  out.reserve(replacement.size() + subtitle.size());
  size_t next = 0;  // the first piece not yet written
  size_t count = 0;  // kept characters of the replacement written so far
  for (size_t at = 0; at < replacement.size();) {
    const TextUnit u = text_unit_at(replacement, at);
    if (u.counts) {
      while (next < pieces.size() && pieces[next].target <= count) out.append(pieces[next++].bytes);
      ++count;
    }
    out.append(replacement.substr(at, u.length));
    at += u.length;
  }
  while (next < pieces.size()) out.append(pieces[next++].bytes);
  return out;
}

}  // namespace lintora::inline align
