// Weighted character alignment: the substitution cost, the fitting search (where inside a window
// a text fits best) and the full alignment (a text against a run, end to end, with its edit ops).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lintora::inline align {

// 0 for equal characters, 0.4 for homophones, 0.6 for similar shapes, 1.0 otherwise.
double char_cost(char32_t a, char32_t b);

// The window's run [start, end) that the text fits best, and the cost of that fit.
struct FitMatch {
  double cost = 0;
  size_t start = 0;
  size_t end = 0;
  bool operator==(const FitMatch&) const = default;
};

// Marks the side of an op that holds no character.
inline constexpr char32_t kNoChar = 0xFFFFFFFF;

// One step of a full alignment: a pair (both characters), a delete (subtitle character only)
// or an insert (source character only). Indices count folded characters.
struct AlignOp {
  size_t sub_idx = 0;
  size_t src_idx = 0;
  char32_t sub_ch = kNoChar;
  char32_t src_ch = kNoChar;
  bool operator==(const AlignOp&) const = default;
};

struct Alignment {
  double cost = 0;
  std::vector<AlignOp> ops;  // from the start to the end of both texts
};

// Best fit of the whole of t inside w; none exactly when t or w is empty.
std::optional<FitMatch> fit_search(std::span<const char32_t> t, std::span<const char32_t> w);
// Full alignment of t with w.
Alignment align_chars(std::span<const char32_t> t, std::span<const char32_t> w);
// Number of pair ops whose two characters are equal.
size_t equal_count(std::span<const AlignOp> ops);

}  // namespace lintora::inline align
