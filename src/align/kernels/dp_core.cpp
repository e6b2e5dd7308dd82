// Table fills and tracebacks. Every sum is a table entry plus one step cost, formed the same way in
// the fill and in the traceback, and every traceback decision is taken from the same three sums at
// fill time, so keeping decisions (or what a traceback collects) instead of the table changes nothing.
#include "align/kernels/dp_core.h"

#include <algorithm>
#include <atomic>

#include "align/char_classes.h"
#include "align/kernels/dp_lanes.h"
#include "align/kernels/dp_stripes.h"
#include "align/robust/robust_costs.h"

namespace lintora::inline align {

namespace {

thread_local uint64_t g_cells = 0;

enum Move : uint8_t { kPair = 0, kDelete = 1, kInsert = 2 };

// Cost of the subtitle character (a, ha, sa) against w's character j, without branches: rows whose
// character stands in no group need only the equality test.
constexpr double kUnequal[2] = {1.0, 0.0};

template <bool kGroups>
inline double step_cost(char32_t a, uint8_t ha, uint8_t sa, const CharsView& w, size_t j) {
  if constexpr (kGroups) {
    double group = (ha != 0 && w.homophone[j] == ha) ? 0.4 : (sa != 0 && w.shape[j] == sa) ? 0.6 : 1.0;
    return w.ch[j] == a ? 0.0 : group;
  } else {
    return kUnequal[w.ch[j] == a];
  }
}

// The step costs of one table row: the subtitle character a against w's characters (pair), dropping
// a (del) and dropping w's character j (ins).
template <bool kGroups>
struct ExactRow {
  char32_t a;
  uint8_t ha, sa;

  double pair(const CharsView& w, size_t j) const { return step_cost<kGroups>(a, ha, sa, w, j); }
  double del() const { return 1.0; }
  double ins(const CharsView&, size_t) const { return 1.0; }
};

// The robust row reads the window's facts prepared once per table (RobustWindow).
template <bool kGeneral, bool kGroups>
struct RobustDpRow {
  char32_t a;
  RobustRow row;
  const double* skip;
  const uint64_t* info;
  const uint64_t* filter;
  const char32_t* key;

  double pair(const CharsView& w, size_t j) const {
    return row.template pair<kGeneral, kGroups>(w.ch[j], w.homophone[j], w.shape[j], info[j], filter[j], key[j]);
  }
  double del() const { return row.del; }
  double ins(const CharsView&, size_t j) const { return skip[j]; }
};

// Calls fill with the row type that prices subtitle character i under the cost model.
template <class Fill>
void with_row(CostModel model, const RobustWindow& win, const CharsView& t, size_t i, Fill&& fill) {
  const char32_t a = t.ch[i];
  const uint8_t ha = t.homophone[i], sa = t.shape[i];
  const bool groups = ha != 0 || sa != 0;
  if (model == CostModel::kRobust) {
    const RobustRow row(a, ha, sa, win.packed);
    const double* skip = win.skip.data();
    const uint64_t* info = win.info.data();
    const uint64_t* filter = win.filter.data();
    const char32_t* key = win.key.data();
    if (row.punct) {
      fill(RobustDpRow<true, true>{a, row, skip, info, filter, key});
    } else if (groups) {
      fill(RobustDpRow<false, true>{a, row, skip, info, filter, key});
    } else {
      fill(RobustDpRow<false, false>{a, row, skip, info, filter, key});
    }
  } else if (groups) {
    fill(ExactRow<true>{a, ha, sa});
  } else {
    fill(ExactRow<false>{a, ha, sa});
  }
}

// The rows below take each cell as the smaller of `first` (the better of the two moves from the row
// above, ties going the way the traceback prefers) and `left` plus the cost of dropping the window
// character, keeping `first` on a tie. That is the three-way rule of each traceback, written so that
// only one addition and one minimum depend on the cell before:
//   fitting search: up if up <= diag and up <= left, else diag if diag <= left, else left;
//   full alignment: pair if diag <= up and diag <= left, else delete if up <= left, else insert.

// One row of the fitting search; `start` follows the traceback of each cell back to row 0.
template <class Row>
void fit_fill(const Row& row, const CharsView& w, double row_start, const double* prev, const uint32_t* prev_start,
              double* cur, uint32_t* cur_start) {
  double left = row_start;
  uint32_t left_start = 0;  // column 0 traces straight up to (0, 0)
  cur[0] = left;
  cur_start[0] = 0;
  const double del = row.del();
  for (size_t j = 1; j <= w.size; ++j) {
    const double diag = prev[j - 1] + row.pair(w, j - 1);
    const double up = prev[j] + del;
    const bool up_first = up <= diag;
    const double first = up_first ? up : diag;
    const uint32_t first_start = up_first ? prev_start[j] : prev_start[j - 1];
    const double l = left + row.ins(w, j - 1);
    const bool take_left = l < first;
    left = take_left ? l : first;
    left_start = take_left ? left_start : first_start;
    cur[j] = left;
    cur_start[j] = left_start;
  }
}

// One row of the full alignment; `equal` counts the equal pairs on the traceback from each cell.
template <class Row>
void full_fill(const Row& row, const CharsView& w, double row_start, const double* prev, const uint32_t* prev_equal,
               double* cur, uint32_t* cur_equal) {
  double left = row_start;
  uint32_t left_equal = 0;
  cur[0] = left;
  cur_equal[0] = 0;
  const double del = row.del();
  for (size_t j = 1; j <= w.size; ++j) {
    const double diag = prev[j - 1] + row.pair(w, j - 1);
    const double up = prev[j] + del;
    const bool pair_first = diag <= up;
    const double first = pair_first ? diag : up;
    const uint32_t first_equal = pair_first ? prev_equal[j - 1] + (w.ch[j - 1] == row.a ? 1u : 0u) : prev_equal[j];
    const double l = left + row.ins(w, j - 1);
    const bool take_left = l < first;
    left = take_left ? l : first;
    left_equal = take_left ? left_equal : first_equal;
    cur[j] = left;
    cur_equal[j] = left_equal;
  }
}

// One row of the full alignment that records its decisions.
template <class Row>
void full_fill_moves(const Row& row, const CharsView& w, double row_start, const double* prev, double* cur,
                     uint8_t* moves) {
  double left = row_start;
  cur[0] = left;
  const double del = row.del();
  for (size_t j = 1; j <= w.size; ++j) {
    const double diag = prev[j - 1] + row.pair(w, j - 1);
    const double up = prev[j] + del;
    const bool pair_first = diag <= up;
    const double first = pair_first ? diag : up;
    const double l = left + row.ins(w, j - 1);
    const bool take_left = l < first;
    left = take_left ? l : first;
    moves[j - 1] = take_left ? kInsert : pair_first ? kPair : kDelete;
    cur[j] = left;
  }
}

// First row of the full alignment: D[0][j] = D[0][j-1] + the cost of dropping w's character j - 1.
void full_first_row(CostModel model, const RobustWindow& win, size_t m, double* row) {
  row[0] = 0.0;
  for (size_t j = 1; j <= m; ++j) row[j] = row[j - 1] + (model == CostModel::kRobust ? win.skip[j - 1] : 1.0);
}

// The ops of a full alignment from its decisions: move_at(i, j) is the move taken at cell (i, j).
template <class MoveAt>
void trace_back(CharsView t, CharsView w, double cost, MoveAt&& move_at, Alignment& out) {
  out.cost = cost;  // the cost of dropping all of w when t is empty, all of t when w is
  out.ops.clear();
  out.ops.reserve(t.size + w.size);
  size_t i = t.size, j = w.size;
  while (i > 0 || j > 0) {
    if (i == 0) {
      out.ops.push_back({0, j - 1, kNoChar, w.ch[j - 1]});
      --j;
    } else if (j == 0) {
      out.ops.push_back({i - 1, 0, t.ch[i - 1], kNoChar});
      --i;
    } else {
      switch (move_at(i, j)) {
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
}

FillPath detect_fill_path() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return FillPath::kAvx2;
  if (__builtin_cpu_supports("sse4.2")) return FillPath::kSse42;
  return FillPath::kScalar;
}

// -1: none forced; otherwise the FillPath in use.
std::atomic<int> g_forced_path{-1};
std::atomic<bool> g_lanes{true};

}  // namespace

FillPath best_fill_path() {
  static const FillPath best = detect_fill_path();
  return best;
}

FillPath fill_path() {
  const int forced = g_forced_path.load(std::memory_order_relaxed);
  return forced < 0 ? best_fill_path() : static_cast<FillPath>(forced);
}

void force_fill_path(std::optional<FillPath> path) {
  // A path the processor lacks would stop the program at its first vector instruction.
  if (path && static_cast<int>(*path) > static_cast<int>(best_fill_path())) path = best_fill_path();
  g_forced_path.store(path ? static_cast<int>(*path) : -1, std::memory_order_relaxed);
}

void use_lane_fill(bool on) { g_lanes.store(on, std::memory_order_relaxed); }

const char* fill_path_name(FillPath path) {
  switch (path) {
    case FillPath::kAvx2:
      return "avx2";
    case FillPath::kSse42:
      return "sse4.2";
    default:
      return "scalar";
  }
}

size_t DpWorkspace::fill_stripes(int kind, CharsView t, CharsView w, double* row, uint32_t* aux, uint8_t* moves) {
  const FillPath path = fill_path();
  // Below two rows a stripe gains nothing; the robust costs are priced one row at a time.
  if (model_ != CostModel::kExact || path == FillPath::kScalar || t.size < 2) return 0;
  using dp_stripes::kPad;
  const size_t m = w.size;
  window_keys_.resize(m + 2 * kPad);
  std::fill(window_keys_.begin(), window_keys_.begin() + kPad, 0);
  std::fill(window_keys_.end() - kPad, window_keys_.end(), 0);
  if (path == FillPath::kAvx2) {
    dp_stripes::window_keys_avx2(w.ch, w.homophone, w.shape, m, window_keys_.data());
  } else {
    for (size_t k = 0; k < m; ++k) {
      const size_t j = m - 1 - k;
      window_keys_[kPad + k] = dp_stripes::window_key(w.ch[j], w.homophone[j], w.shape[j]);
    }
  }
  row_keys_.assign(t.size + 2 * kPad, 0);
  for (size_t i = 0; i < t.size; ++i) row_keys_[i] = dp_stripes::row_key(t.ch[i], t.homophone[i], t.shape[i]);
  const dp_stripes::Job job{static_cast<dp_stripes::Kind>(kind), window_keys_.data(), m, row_keys_.data(),
                            t.size, 0, row, aux, moves};
  return path == FillPath::kAvx2 ? dp_stripes::fill_avx2(job) : dp_stripes::fill_sse42(job);
}

ClassedChars classify(std::span<const char32_t> folded) {
  ClassedChars c;
  c.ch.assign(folded.begin(), folded.end());
  c.homophone.resize(folded.size());
  c.shape.resize(folded.size());
  c.key.resize(folded.size());
  for (size_t k = 0; k < folded.size(); ++k) {
    c.homophone[k] = homophone_group(folded[k]);
    c.shape[k] = shape_group(folded[k]);
    c.key[k] = dp_stripes::window_key(folded[k], c.homophone[k], c.shape[k]);
  }
  return c;
}

CharsView view_of(const ClassedChars& c) {
  return {c.ch.data(), c.homophone.data(), c.shape.data(), c.ch.size(), c.key.size() == c.ch.size() ? c.key.data() : nullptr};
}

FitMatch FitRow::best_within(size_t width) const {
  size_t end = 0;
  for (size_t j = 1; j <= width; ++j) {
    if (cost[j] < cost[end]) end = j;  // of equal costs the first end stays
  }
  return {cost[end], start[end], end};
}

const FitRow& DpWorkspace::fit_row(CharsView t, CharsView w) {
  const size_t m = w.size;
  if (model_ == CostModel::kRobust) robust_window_.prepare(w.ch, m);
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
  // The first rows by stripes where the machine has them; the rest one at a time.
  const size_t striped =
      fill_stripes(static_cast<int>(dp_stripes::Kind::kFit), t, w, prev, prev_start, nullptr);
  double col0 = static_cast<double>(striped);  // D[i][0]: the first i subtitle characters all dropped
  for (size_t i = striped + 1; i <= t.size; ++i) {
    with_row(model_, robust_window_, t, i - 1, [&](const auto& row) {
      col0 += row.del();
      fit_fill(row, w, col0, prev, prev_start, cur, cur_start);
    });
    std::swap(prev, cur);
    std::swap(prev_start, cur_start);
  }
  g_cells += t.size * m;
  // Hand the last row over without copying it: it lives in one of the two scratch rows.
  fit_.cost.swap(prev == row_a_.data() ? row_a_ : row_b_);
  fit_.start.swap(prev_start == aux_a_.data() ? aux_a_ : aux_b_);
  return fit_;
}

const FullRow& DpWorkspace::full_row(CharsView t, CharsView w) {
  const size_t m = w.size;
  if (model_ == CostModel::kRobust) robust_window_.prepare(w.ch, m);
  row_a_.resize(m + 1);
  row_b_.resize(m + 1);
  aux_a_.resize(m + 1);
  aux_b_.resize(m + 1);
  double* prev = row_a_.data();
  double* cur = row_b_.data();
  uint32_t* prev_equal = aux_a_.data();
  uint32_t* cur_equal = aux_b_.data();
  full_first_row(model_, robust_window_, m, prev);
  for (size_t j = 0; j <= m; ++j) prev_equal[j] = 0;
  const size_t striped =
      fill_stripes(static_cast<int>(dp_stripes::Kind::kFull), t, w, prev, prev_equal, nullptr);
  double col0 = static_cast<double>(striped);
  for (size_t i = striped + 1; i <= t.size; ++i) {
    with_row(model_, robust_window_, t, i - 1, [&](const auto& row) {
      col0 += row.del();
      full_fill(row, w, col0, prev, prev_equal, cur, cur_equal);
    });
    std::swap(prev, cur);
    std::swap(prev_equal, cur_equal);
  }
  g_cells += t.size * m;
  full_.cost.swap(prev == row_a_.data() ? row_a_ : row_b_);
  full_.equal.swap(prev_equal == aux_a_.data() ? aux_a_ : aux_b_);
  return full_;
}

Alignment DpWorkspace::align(CharsView t, CharsView w) {
  const size_t n = t.size, m = w.size;
  row_a_.resize(m + 1);
  row_b_.resize(m + 1);
  moves_.resize(n * m);
  double* prev = row_a_.data();
  double* cur = row_b_.data();
  if (model_ == CostModel::kRobust) robust_window_.prepare(w.ch, m);
  full_first_row(model_, robust_window_, m, prev);
  aux_a_.resize(m + 1);  // the equal counts the stripes carry along, unused here
  const size_t striped =
      m == 0 ? 0 : fill_stripes(static_cast<int>(dp_stripes::Kind::kFullMoves), t, w, prev, aux_a_.data(), moves_.data());
  double col0 = static_cast<double>(striped);
  for (size_t i = striped + 1; i <= n; ++i) {
    uint8_t* row_moves = moves_.data() + (i - 1) * m;
    with_row(model_, robust_window_, t, i - 1, [&](const auto& row) {
      col0 += row.del();
      full_fill_moves(row, w, col0, prev, cur, row_moves);
    });
    std::swap(prev, cur);
  }
  g_cells += n * m;

  Alignment out;
  trace_back(t, w, prev[m], [&](size_t i, size_t j) { return moves_[(i - 1) * m + (j - 1)]; }, out);
  return out;
}

bool DpWorkspace::fills_in_lanes() const {
  return model_ == CostModel::kExact && fill_path() != FillPath::kScalar && g_lanes.load(std::memory_order_relaxed);
}

template <class LastRow, class GroupDone>
bool DpWorkspace::fill_lanes(int kind_code, std::span<const TablePair> tables, std::vector<uint32_t>& rest,
                             LastRow&& last_row, GroupDone&& group_done) {
  if (!fills_in_lanes()) return false;
  const FillPath path = fill_path();
  const auto kind = static_cast<dp_lanes::Kind>(kind_code);
  const size_t width = path == FillPath::kAvx2 ? dp_lanes::width_avx2() : dp_lanes::width_sse42();
  void (*const fill_row)(const dp_lanes::Row&) =
      path == FillPath::kAvx2 ? dp_lanes::fill_row_avx2 : dp_lanes::fill_row_sse42;
  // Tables of the same height next to each other, by window width within it: a group then fills
  // few cells that belong to none of its tables. Sorted as one number: height, width, position.
  std::vector<uint64_t>& order = lanes_.order;
  order.clear();
  rest.clear();
  for (size_t k = 0; k < tables.size(); ++k) {
    const TablePair& p = tables[k];
    const bool fits = p.t.size > 0 && p.w.size > 0 && p.t.size <= kLaneMaxRows && p.w.size <= kLaneMaxWindow;
    if (fits) {
      order.push_back(uint64_t{p.t.size} << 56 | uint64_t{p.w.size} << 40 | k);
    } else {
      rest.push_back(static_cast<uint32_t>(k));
    }
  }
  std::sort(order.begin(), order.end());
  std::vector<uint32_t>& group = lanes_.group;
  const bool moves = kind == dp_lanes::Kind::kFullMoves;
  // The tables lie scattered in memory and are taken in sorted order: while one group fills, the
  // records of the group after next and the subtitle characters of the next are fetched ahead.
  const auto fetch_ahead = [&](size_t g0) {
    for (size_t at = g0 + 2 * width; at < std::min(order.size(), g0 + 3 * width); ++at) {
      __builtin_prefetch(&tables[order[at] & 0xFFFFFFFFFFull]);
    }
    for (size_t at = g0 + width; at < std::min(order.size(), g0 + 2 * width); ++at) {
      const CharsView& t = tables[order[at] & 0xFFFFFFFFFFull].t;
      __builtin_prefetch(t.key != nullptr ? static_cast<const void*>(t.key) : t.ch);
    }
  };
  for (size_t g0 = 0; g0 < order.size(); g0 += width) {
    fetch_ahead(g0);
    const size_t count = std::min(width, order.size() - g0);
    group.resize(count);
    size_t rows = 0, cols = 0;
    for (size_t l = 0; l < count; ++l) {
      group[l] = static_cast<uint32_t>(order[g0 + l] & 0xFFFFFFFFFFull);
      const TablePair& p = tables[group[l]];
      rows = std::max(rows, p.t.size);
      cols = std::max(cols, p.w.size);
      g_cells += p.t.size * p.w.size;
    }
    // Keys past a table's characters (and of the spare lanes) are 0; those cells are never read back.
    lanes_.tkeys.resize(rows * width);
    lanes_.wkeys.resize(cols * width);
    uint64_t* const tkeys = lanes_.tkeys.data();
    uint64_t* const wkeys = lanes_.wkeys.data();
    for (size_t l = 0; l < width; ++l) {
      const CharsView t = l < count ? tables[group[l]].t : CharsView{};
      const CharsView w = l < count ? tables[group[l]].w : CharsView{};
      if (t.key != nullptr) {
        for (size_t i = 0; i < t.size; ++i) tkeys[i * width + l] = dp_stripes::row_key(t.key[i]);
      } else {
        for (size_t i = 0; i < t.size; ++i) tkeys[i * width + l] = dp_stripes::row_key(t.ch[i], t.homophone[i], t.shape[i]);
      }
      for (size_t i = t.size; i < rows; ++i) tkeys[i * width + l] = 0;
      if (w.key != nullptr) {
        for (size_t j = 0; j < w.size; ++j) wkeys[j * width + l] = w.key[j];
      } else {
        for (size_t j = 0; j < w.size; ++j) {
          wkeys[j * width + l] = dp_stripes::window_key(w.ch[j], w.homophone[j], w.shape[j]);
        }
      }
      for (size_t j = w.size; j < cols; ++j) wkeys[j * width + l] = 0;
    }
    const size_t row_size = (cols + 1) * width;
    lanes_.rows.resize(2 * row_size);
    lanes_.aux.resize(2 * row_size);
    double* prev = lanes_.rows.data();
    double* cur = prev + row_size;
    int64_t* prev_aux = lanes_.aux.data();
    int64_t* cur_aux = prev_aux + row_size;
    // Row 0: a fit may begin at any column; a full alignment drops the window's first j characters.
    if (kind == dp_lanes::Kind::kFit) {
      std::fill(prev, prev + row_size, 0.0);
      for (size_t j = 0; j <= cols; ++j) std::fill(prev_aux + j * width, prev_aux + (j + 1) * width, static_cast<int64_t>(j));
    } else {
      for (size_t j = 0; j <= cols; ++j) std::fill(prev + j * width, prev + (j + 1) * width, static_cast<double>(j));
      if (!moves) std::fill(prev_aux, prev_aux + row_size, 0);
    }
    if (moves) lanes_.moves.resize(rows * cols * width);
    for (size_t i = 1; i <= rows; ++i) {
      const dp_lanes::Row row{kind,          cols,     static_cast<double>(i),
                              lanes_.tkeys.data() + (i - 1) * width,
                              lanes_.wkeys.data(), prev, prev_aux, cur, cur_aux,
                              moves ? lanes_.moves.data() + (i - 1) * cols * width : nullptr};
      fill_row(row);
      for (size_t l = 0; l < count; ++l) {
        if (tables[group[l]].t.size == i) last_row(group[l], l, width, cur, cur_aux);
      }
      std::swap(prev, cur);
      std::swap(prev_aux, cur_aux);
    }
    group_done(group.data(), count, width, cols);
  }
  return true;
}

void DpWorkspace::fit_rows(std::span<const TablePair> tables, std::vector<FitRow>& out) {
  out.resize(tables.size());
  std::vector<uint32_t> rest;
  const bool lanes = fill_lanes(
      static_cast<int>(dp_lanes::Kind::kFit), tables, rest,
      [&](uint32_t k, size_t lane, size_t width, const double* row, const int64_t* aux) {
        const size_t m = tables[k].w.size;
        FitRow& r = out[k];
        r.cost.resize(m + 1);
        r.start.resize(m + 1);
        for (size_t j = 0; j <= m; ++j) {
          r.cost[j] = row[j * width + lane];
          r.start[j] = static_cast<uint32_t>(aux[j * width + lane]);
        }
      },
      [](const uint32_t*, size_t, size_t, size_t) {});
  if (!lanes) {
    for (size_t k = 0; k < tables.size(); ++k) fit_row(tables[k].t, tables[k].w, out[k]);
    return;
  }
  for (uint32_t k : rest) fit_row(tables[k].t, tables[k].w, out[k]);
}

void DpWorkspace::full_rows(std::span<const TablePair> tables, std::vector<FullRow>& out) {
  out.resize(tables.size());
  std::vector<uint32_t> rest;
  const bool lanes = fill_lanes(
      static_cast<int>(dp_lanes::Kind::kFull), tables, rest,
      [&](uint32_t k, size_t lane, size_t width, const double* row, const int64_t* aux) {
        const size_t m = tables[k].w.size;
        FullRow& r = out[k];
        r.cost.resize(m + 1);
        r.equal.resize(m + 1);
        for (size_t j = 0; j <= m; ++j) {
          r.cost[j] = row[j * width + lane];
          r.equal[j] = static_cast<uint32_t>(aux[j * width + lane]);
        }
      },
      [](const uint32_t*, size_t, size_t, size_t) {});
  if (!lanes) {
    for (size_t k = 0; k < tables.size(); ++k) full_row(tables[k].t, tables[k].w, out[k]);
    return;
  }
  for (uint32_t k : rest) full_row(tables[k].t, tables[k].w, out[k]);
}

void DpWorkspace::align_all(std::span<const TablePair> tables, std::vector<Alignment>& out) {
  out.resize(tables.size());
  std::vector<uint32_t> rest;
  const bool lanes = fill_lanes(
      static_cast<int>(dp_lanes::Kind::kFullMoves), tables, rest,
      [&](uint32_t k, size_t lane, size_t width, const double* row, const int64_t*) {
        out[k].cost = row[tables[k].w.size * width + lane];
      },
      [&](const uint32_t* group, size_t count, size_t width, size_t cols) {
        const uint8_t* moves = lanes_.moves.data();
        for (size_t l = 0; l < count; ++l) {
          const TablePair& p = tables[group[l]];
          trace_back(p.t, p.w, out[group[l]].cost, [&](size_t i, size_t j) {
            return moves[((i - 1) * cols + (j - 1)) * width + l];
          }, out[group[l]]);
        }
      });
  if (!lanes) {
    for (size_t k = 0; k < tables.size(); ++k) out[k] = align(tables[k].t, tables[k].w);
    return;
  }
  for (uint32_t k : rest) out[k] = align(tables[k].t, tables[k].w);
}

uint64_t dp_cells_filled() { return g_cells; }

}  // namespace lintora::inline align
