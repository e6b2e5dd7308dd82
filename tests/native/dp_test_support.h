// Shared by the table fill tests: the fill paths this machine runs, forcing one, exact comparison of
// rows, and random texts full of ties.
#pragma once

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "align/kernels/dp_core.h"

namespace lintora::testing {

inline std::vector<FillPath> available_paths() {
  std::vector<FillPath> paths = {FillPath::kScalar};
  if (best_fill_path() >= FillPath::kSse42) paths.push_back(FillPath::kSse42);
  if (best_fill_path() >= FillPath::kAvx2) paths.push_back(FillPath::kAvx2);
  return paths;
}

// Restores the widest path when a test ends, whatever it forced.
struct ForcedPath {
  explicit ForcedPath(FillPath p) { force_fill_path(p); }
  ~ForcedPath() { force_fill_path(std::nullopt); }
};

inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Over a few letters and grouped characters: costs of 0, 0.4, 0.6 and 1 and many ties.
inline std::u32string random_text(std::mt19937& rng, size_t min_len, size_t max_len) {
  static const std::u32string alphabet = U"ab在再已以己做作人入天夫.";
  std::uniform_int_distribution<size_t> len(min_len, max_len), pick(0, alphabet.size() - 1);
  std::u32string out(len(rng), U' ');
  for (char32_t& c : out) c = alphabet[pick(rng)];
  return out;
}

}  // namespace lintora::testing
