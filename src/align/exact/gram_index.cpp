// Gram search by scanning the stretch, with a one-word filter on each position's first character.
#include "align/exact/gram_index.h"

#include <algorithm>

namespace lintora::inline align {

void GramIndex::find_any(std::span<const char32_t* const> grams, size_t low, size_t high,
                         std::vector<size_t>& out) const {
  if (grams.empty() || text_.size() < kGram) return;
  high = std::min(high, text_.size() - kGram);
  uint64_t first_chars = 0;  // bit (c mod 64) for the first character c of each gram
  for (const char32_t* g : grams) first_chars |= uint64_t{1} << (g[0] & 63);
  const char32_t* text = text_.data();
  for (size_t p = low; p <= high; ++p) {
    if (((first_chars >> (text[p] & 63)) & 1) == 0) continue;
    for (const char32_t* g : grams) {
      if (std::equal(g, g + kGram, text + p)) {
        out.push_back(p);
        break;
      }
    }
  }
}

}  // namespace lintora::inline align
