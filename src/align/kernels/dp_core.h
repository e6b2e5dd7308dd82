// The dynamic-programming tables behind the fitting search and the full alignment, working on
// folded characters that carry their group numbers, with buffers reused from call to call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "align/kernels/char_align.h"
#include "align/robust/robust_costs.h"

namespace lintora::inline align {

// Folded characters with their homophone and similar-shape group numbers.
struct ClassedChars {
  std::vector<char32_t> ch;
  std::vector<uint8_t> homophone;
  std::vector<uint8_t> shape;
  std::vector<uint64_t> key;  // the three as one word each, as the lane fill compares them
};

// A run of classed characters.
struct CharsView {
  const char32_t* ch = nullptr;
  const uint8_t* homophone = nullptr;
  const uint8_t* shape = nullptr;
  size_t size = 0;
  const uint64_t* key = nullptr;  // when the characters come with their keys

  CharsView sub(size_t from, size_t to) const {
    return {ch + from, homophone + from, shape + from, to - from, key != nullptr ? key + from : nullptr};
  }
};

ClassedChars classify(std::span<const char32_t> folded);
CharsView view_of(const ClassedChars& c);

// The last row of a fitting-search table of t against a window w: for every end j of w, the least
// cost of fitting t into a run of w ending at j and the start that the traceback from (n, j) reaches.
struct FitRow {
  std::vector<double> cost;
  std::vector<uint32_t> start;

  // The fitting search of t in the window's first `width` characters (1 <= width <= size - 1).
  FitMatch best_within(size_t width) const;
};

// The last row of a full-alignment table of t against w: for every prefix w[0..j), the cost of the
// full alignment and the number of equal pairs along its traceback.
struct FullRow {
  std::vector<double> cost;
  std::vector<uint32_t> equal;
};

// The step costs a table is filled with: the plain ones, or those of the robust locating mode
// (punctuation-neutral, width-folded, with pinyin homophones; robust_costs.h). The recurrence, the
// tracebacks and their tie-breaks are the same under both.
enum class CostModel { kExact, kRobust };

// One table of many: subtitle characters t against the window w.
struct TablePair {
  CharsView t;
  CharsView w;
};

// Scratch buffers of the tables; one per run, not shared between threads.
class DpWorkspace {
 public:
  void set_cost_model(CostModel model) { model_ = model; }
  CostModel cost_model() const { return model_; }
  // Fills the fitting-search table of t (non-empty) against w (non-empty); the row stays valid
  // until the next call on this workspace.
  const FitRow& fit_row(CharsView t, CharsView w);
  // Fills the full-alignment table of t (non-empty) against w; valid until the next call.
  const FullRow& full_row(CharsView t, CharsView w);
  // The same, with the last row copied into `out`.
  void fit_row(CharsView t, CharsView w, FitRow& out) { out = fit_row(t, w); }
  void full_row(CharsView t, CharsView w, FullRow& out) { out = full_row(t, w); }
  // The full alignment of t with w, with its ops.
  Alignment align(CharsView t, CharsView w);
  // The same for many independent tables: out[k] belongs to tables[k], equal to what the one-table
  // call gives. Exact-model tables are filled side by side in vector lanes where the machine has
  // them (so the more tables of one kind a call gets, the better); fit_rows and full_rows need every
  // t and w non-empty.
  void fit_rows(std::span<const TablePair> tables, std::vector<FitRow>& out);
  // Whether the calls for many tables fill them side by side (else one at a time).
  bool fills_in_lanes() const;
  void full_rows(std::span<const TablePair> tables, std::vector<FullRow>& out);
  void align_all(std::span<const TablePair> tables, std::vector<Alignment>& out);

 private:
  std::vector<double> row_a_, row_b_;
  std::vector<uint32_t> aux_a_, aux_b_;
  std::vector<uint8_t> moves_;
  std::vector<uint64_t> window_keys_, row_keys_;  // for the stripe fill
  // Fills the first rows of an exact-model table by stripes, in place on row/aux; returns how many.
  size_t fill_stripes(int kind, CharsView t, CharsView w, double* row, uint32_t* aux, uint8_t* moves);
  // Buffers of the lane fill: the tables in filling order, and the keys, rows and decisions of one
  // group of tables side by side.
  struct Lanes {
    std::vector<uint64_t> order;
    std::vector<uint32_t> group;
    std::vector<uint64_t> tkeys, wkeys;
    std::vector<double> rows;
    std::vector<int64_t> aux;
    std::vector<uint8_t> moves;
  };
  // Fills the lane-sized tables of `tables` (all but those left in `rest`), calling
  // last_row(k, lane, width, row, aux) when table k's last row is filled and group_done(...) once
  // a group's tables are all filled; false when this workspace fills no tables in lanes.
  template <class LastRow, class GroupDone>
  bool fill_lanes(int kind, std::span<const TablePair> tables, std::vector<uint32_t>& rest, LastRow&& last_row,
                  GroupDone&& group_done);
  Lanes lanes_;
  FitRow fit_;
  FullRow full_;
  CostModel model_ = CostModel::kExact;
  RobustWindow robust_window_;  // the window's per-character facts under the robust model
};

// Tables larger than this (window characters, subtitle characters) are filled one at a time: in a
// group of tables side by side they would leave the other lanes filling nothing for most of the time.
inline constexpr size_t kLaneMaxWindow = 1024;
inline constexpr size_t kLaneMaxRows = 128;

// Number of table cells the recurrence has filled on this thread so far (for benchmarks).
uint64_t dp_cells_filled();

// How exact-model tables are filled: one row at a time, or several rows at once in SSE4.2 or AVX2
// lanes. Every path gives the same tables.
enum class FillPath { kScalar, kSse42, kAvx2 };
// The widest path this processor runs.
FillPath best_fill_path();
// The path in use: the widest unless one is forced.
FillPath fill_path();
// Forces a path (one this processor runs), or none for the widest; for tests and benchmarks, called
// while no alignment runs.
void force_fill_path(std::optional<FillPath> path);
const char* fill_path_name(FillPath path);
// Whether many tables of one kind are filled side by side in lanes (the default) or one at a time
// on the path in use; for benchmarks, called while no alignment runs.
void use_lane_fill(bool on);

}  // namespace lintora::inline align
