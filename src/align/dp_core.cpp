// Table fills and tracebacks. Every sum is a table entry plus one step cost, formed the same way in
// the fill and in the traceback, and every traceback decision is taken from the same three sums at
// fill time, so keeping decisions (or what a traceback collects) instead of the table changes nothing.
#include "dp_core.h"

#include <algorithm>

#include "char_classes.h"

namespace lintora {

namespace {

thread_local uint64_t g_cells = 0;

enum Move : uint8_t { kPair = 0, kDelete = 1, kInsert = 2 };

// Cost of the subtitle character (a, ha, sa) against w's character j. Rows whose character stands in
// no group need only the equality test.
template <bool kGroups>
inline double step_cost(char32_t a, uint8_t ha, uint8_t sa, const CharsView& w, size_t j) {
  if (w.ch[j] == a) return 0.0;
  if constexpr (kGroups) {
    if (ha != 0 && w.homophone[j] == ha) return 0.4;
    if (sa != 0 && w.shape[j] == sa) return 0.6;
  }
  return 1.0;
}

// One row of the fitting search. Ties prefer dropping the subtitle character (up), then the pair,
// then dropping the window character; `start` follows the traceback back to row 0.
template <bool kGroups>
void fit_fill(char32_t a, uint8_t ha, uint8_t sa, const CharsView& w, double row_start, const double* prev,
              const uint32_t* prev_start, double* cur, uint32_t* cur_start) {
  double left = row_start;
  uint32_t left_start = 0;  // column 0 traces straight up to (0, 0)
  cur[0] = left;
  cur_start[0] = 0;
  for (size_t j = 1; j <= w.size; ++j) {
    double diag = prev[j - 1] + step_cost<kGroups>(a, ha, sa, w, j - 1);
    double up = prev[j] + 1.0;
    double l = left + 1.0;
    if (up <= diag && up <= l) {
      left = up;
      left_start = prev_start[j];
    } else if (diag <= l) {
      left = diag;
      left_start = prev_start[j - 1];
    } else {
      left = l;
    }
    cur[j] = left;
    cur_start[j] = left_start;
  }
}

// One row of the full alignment. Ties prefer the pair, then the delete, then the insert; `equal`
// counts the equal pairs on the traceback from each cell.
template <bool kGroups>
void full_fill(char32_t a, uint8_t ha, uint8_t sa, const CharsView& w, double row_start, const double* prev,
               const uint32_t* prev_equal, double* cur, uint32_t* cur_equal) {
  double left = row_start;
  uint32_t left_equal = 0;
  cur[0] = left;
  cur_equal[0] = 0;
  for (size_t j = 1; j <= w.size; ++j) {
    double diag = prev[j - 1] + step_cost<kGroups>(a, ha, sa, w, j - 1);
    double up = prev[j] + 1.0;
    double l = left + 1.0;
    if (diag <= up && diag <= l) {
      left = diag;
      left_equal = prev_equal[j - 1] + (w.ch[j - 1] == a ? 1 : 0);
    } else if (up <= l) {
      left = up;
      left_equal = prev_equal[j];
    } else {
      left = l;
    }
    cur[j] = left;
    cur_equal[j] = left_equal;
  }
}

// One row of the full alignment that records its decisions.
template <bool kGroups>
void full_fill_moves(char32_t a, uint8_t ha, uint8_t sa, const CharsView& w, double row_start, const double* prev,
                     double* cur, uint8_t* moves) {
  double left = row_start;
  cur[0] = left;
  for (size_t j = 1; j <= w.size; ++j) {
    double diag = prev[j - 1] + step_cost<kGroups>(a, ha, sa, w, j - 1);
    double up = prev[j] + 1.0;
    double l = left + 1.0;
    if (diag <= up && diag <= l) {
      left = diag;
      moves[j - 1] = kPair;
    } else if (up <= l) {
      left = up;
      moves[j - 1] = kDelete;
    } else {
      left = l;
      moves[j - 1] = kInsert;
    }
    cur[j] = left;
  }
}

}  // namespace

ClassedChars classify(std::span<const char32_t> folded) {
  ClassedChars c;
  c.ch.assign(folded.begin(), folded.end());
  c.homophone.resize(folded.size());
  c.shape.resize(folded.size());
  for (size_t k = 0; k < folded.size(); ++k) {
    c.homophone[k] = homophone_group(folded[k]);
    c.shape[k] = shape_group(folded[k]);
  }
  return c;
}

CharsView view_of(const ClassedChars& c) { return {c.ch.data(), c.homophone.data(), c.shape.data(), c.ch.size()}; }

FitMatch FitRow::best_within(size_t width) const {
  size_t end = 0;
  for (size_t j = 1; j <= width; ++j) {
    if (cost[j] < cost[end]) end = j;  // of equal costs the first end stays
  }
  return {cost[end], start[end], end};
}

void DpWorkspace::fit_row(CharsView t, CharsView w, FitRow& out) {
  const size_t m = w.size;
  row_a_.resize(m + 1);
  row_b_.resize(m + 1);
  aux_a_.resize(m + 1);
  aux_b_.resize(m + 1);
  double* prev = row_a_.data();
  double* cur = row_b_.data();
  uint32_t* prev_start = aux_a_.data();
  uint32_t* cur_start = aux_b_.data();
  for (size_t j = 0; j <= m; ++j) {
    prev[j] = 0.0;  // the fit may begin anywhere in the window
    prev_start[j] = static_cast<uint32_t>(j);
  }
  for (size_t i = 1; i <= t.size; ++i) {
    char32_t a = t.ch[i - 1];
    uint8_t ha = t.homophone[i - 1], sa = t.shape[i - 1];
    if (ha != 0 || sa != 0) {
      fit_fill<true>(a, ha, sa, w, static_cast<double>(i), prev, prev_start, cur, cur_start);
    } else {
      fit_fill<false>(a, ha, sa, w, static_cast<double>(i), prev, prev_start, cur, cur_start);
    }
    std::swap(prev, cur);
    std::swap(prev_start, cur_start);
  }
  g_cells += t.size * m;
  out.cost.assign(prev, prev + m + 1);
  out.start.assign(prev_start, prev_start + m + 1);
}

void DpWorkspace::full_row(CharsView t, CharsView w, FullRow& out) {
  const size_t m = w.size;
  row_a_.resize(m + 1);
  row_b_.resize(m + 1);
  aux_a_.resize(m + 1);
  aux_b_.resize(m + 1);
  double* prev = row_a_.data();
  double* cur = row_b_.data();
  uint32_t* prev_equal = aux_a_.data();
  uint32_t* cur_equal = aux_b_.data();
  for (size_t j = 0; j <= m; ++j) {
    prev[j] = static_cast<double>(j);
    prev_equal[j] = 0;
  }
  for (size_t i = 1; i <= t.size; ++i) {
    char32_t a = t.ch[i - 1];
    uint8_t ha = t.homophone[i - 1], sa = t.shape[i - 1];
    if (ha != 0 || sa != 0) {
      full_fill<true>(a, ha, sa, w, static_cast<double>(i), prev, prev_equal, cur, cur_equal);
    } else {
      full_fill<false>(a, ha, sa, w, static_cast<double>(i), prev, prev_equal, cur, cur_equal);
    }
    std::swap(prev, cur);
    std::swap(prev_equal, cur_equal);
  }
  g_cells += t.size * m;
  out.cost.assign(prev, prev + m + 1);
  out.equal.assign(prev_equal, prev_equal + m + 1);
}

Alignment DpWorkspace::align(CharsView t, CharsView w) {
  const size_t n = t.size, m = w.size;
  row_a_.resize(m + 1);
  row_b_.resize(m + 1);
  moves_.resize(n * m);
  double* prev = row_a_.data();
  double* cur = row_b_.data();
  for (size_t j = 0; j <= m; ++j) prev[j] = static_cast<double>(j);
  for (size_t i = 1; i <= n; ++i) {
    char32_t a = t.ch[i - 1];
    uint8_t ha = t.homophone[i - 1], sa = t.shape[i - 1];
    uint8_t* row_moves = moves_.data() + (i - 1) * m;
    if (ha != 0 || sa != 0) {
      full_fill_moves<true>(a, ha, sa, w, static_cast<double>(i), prev, cur, row_moves);
    } else {
      full_fill_moves<false>(a, ha, sa, w, static_cast<double>(i), prev, cur, row_moves);
    }
    std::swap(prev, cur);
  }
  g_cells += n * m;

  Alignment out;
  out.cost = prev[m];  // m when t is empty, n when w is
  out.ops.reserve(n + m);
  size_t i = n, j = m;
  while (i > 0 || j > 0) {
    if (i == 0) {
      out.ops.push_back({0, j - 1, kNoChar, w.ch[j - 1]});
      --j;
    } else if (j == 0) {
      out.ops.push_back({i - 1, 0, t.ch[i - 1], kNoChar});
      --i;
    } else {
      switch (moves_[(i - 1) * m + (j - 1)]) {
        case kPair:
          out.ops.push_back({i - 1, j - 1, t.ch[i - 1], w.ch[j - 1]});
          --i, --j;
          break;
        case kDelete:
          out.ops.push_back({i - 1, j, t.ch[i - 1], kNoChar});
          --i;
          break;
        default:
          out.ops.push_back({i, j - 1, kNoChar, w.ch[j - 1]});
          --j;
          break;
      }
    }
  }
  std::reverse(out.ops.begin(), out.ops.end());
  return out;
}

uint64_t dp_cells_filled() { return g_cells; }

}  // namespace lintora
