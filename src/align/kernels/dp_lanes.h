// Exact-model tables filled side by side: each vector lane holds a table of its own (another
// subtitle against its window), so the lanes never wait for each other and the one-row fill's
// chain of sums runs in every lane at once. The tables of a group are filled row by row over the
// largest of them; a lane's cells past its own table's rows or columns are filled for nothing and
// never read back, since no cell of a table depends on a cell right of it or below it. Each cell is
// formed by exactly the sums and comparisons of the one-row fill, in the same order, so the tables
// come out identical. Kept free of library headers, since its code is compiled once per
// instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lintora::inline align::dp_lanes {

enum class Kind { kFit, kFull, kFullMoves };

// One row of `width` tables side by side: entry [j * width + l] of an array is column j of lane l's
// table. Keys are dp_stripes::window_key and row_key.
struct Row {
  Kind kind;
  size_t cols;   // columns after column 0 (the widest window of the group)
  double col0;   // column 0 of this row in every table (the row number: all characters dropped)
  const uint64_t* tkeys;  // width keys: this row's subtitle character of every table
  const uint64_t* wkeys;  // cols * width keys: the window characters
  // The row above and the row to fill (cols + 1 entries each), with the start (fitting search) or
  // equal count (full alignment) each cell's traceback reaches; unused with kFullMoves.
  const double* prev;
  const int64_t* prev_aux;
  double* cur;
  int64_t* cur_aux;
  uint8_t* moves;  // kFullMoves: cols * width decisions (pair 0, delete 1, insert 2)
};

// Lanes per row of each instruction set (the tables of one group).
size_t width_avx2();
size_t width_sse42();
void fill_row_avx2(const Row& row);
void fill_row_sse42(const Row& row);

}  // namespace lintora::align::dp_lanes
