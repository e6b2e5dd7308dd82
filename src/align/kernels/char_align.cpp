// char_cost, fit_search, align_chars and equal_count on plain folded characters.
#include "align/kernels/char_align.h"

#include "align/char_classes.h"
#include "align/kernels/dp_core.h"

namespace lintora::inline align {

double char_cost(char32_t a, char32_t b) {
  if (a == b) return 0.0;
  // Homophones are tested before shapes, so a pair in both groups costs 0.4.
  if (is_homophone(a, b)) return 0.4;
  if (is_similar_shape(a, b)) return 0.6;
  return 1.0;
}

std::optional<FitMatch> fit_search(std::span<const char32_t> t, std::span<const char32_t> w) {
  if (t.empty() || w.empty()) return std::nullopt;
  ClassedChars ct = classify(t), cw = classify(w);
  // A fresh workspace per call: its rows last only for this search.
  DpWorkspace ws;
  // best_within scans every end column of the last row and keeps the first lowest cost, so ties go
  // to the earliest end.
  return ws.fit_row(view_of(ct), view_of(cw)).best_within(w.size());
}

Alignment align_chars(std::span<const char32_t> t, std::span<const char32_t> w) {
  ClassedChars ct = classify(t), cw = classify(w);
  DpWorkspace ws;
  return ws.align(view_of(ct), view_of(cw));
}

size_t equal_count(std::span<const AlignOp> ops) {
  size_t count = 0;
  for (const AlignOp& op : ops) {
    // Inserts and deletes carry kNoChar on one side and are never counted.
    if (op.sub_ch != kNoChar && op.src_ch != kNoChar && op.sub_ch == op.src_ch) ++count;
  }
  return count;
}

}  // namespace lintora::inline align
