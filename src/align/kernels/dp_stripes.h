// Exact-model table rows filled several at a time in vector lanes. A stripe of R rows is filled
// along skewed columns: lane r holds row i0 + r at column t - r, so every lane's three neighbours
// were filled in the step before and each cell is formed by exactly the sums and comparisons of the
// one-row fill, in the same order: the tables come out identical. Kept free of library headers,
// since its code is compiled once per instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lintora::inline align::dp_stripes {

// A character with its groups as one word: code point, homophone group << 32, shape group << 48.
// A subtitle character outside a group carries 0xFFFF there, which no window character has.
inline uint64_t window_key(char32_t c, uint8_t homophone, uint8_t shape) {
  return uint64_t{c} | uint64_t{homophone} << 32 | uint64_t{shape} << 48;
}
inline uint64_t row_key(char32_t c, uint8_t homophone, uint8_t shape) {
  return uint64_t{c} | uint64_t{homophone != 0 ? homophone : 0xFFFFu} << 32 |
         uint64_t{shape != 0 ? shape : 0xFFFFu} << 48;
}

// The row key of a character from its window key.
inline uint64_t row_key(uint64_t window_key) {
  constexpr uint64_t kHomophone = uint64_t{0xFFFF} << 32, kShape = uint64_t{0xFFFF} << 48;
  return window_key | ((window_key & kHomophone) == 0 ? kHomophone : 0) | ((window_key & kShape) == 0 ? kShape : 0);
}

// Slots before and after the window's keys (the skewed steps read up to this far outside).
inline constexpr size_t kPad = 16;

enum class Kind { kFit, kFull, kFullMoves };

struct Job {
  Kind kind;
  // The window's keys last to first: wkeys[kPad + k] is the key of w[m - 1 - k]; kPad slots each side.
  const uint64_t* wkeys;
  size_t m;
  // The keys of the rows to fill, followed by 2 * kPad spare keys, and how many rows were filled before them.
  const uint64_t* tkeys;
  size_t rows;
  size_t done;
  // The row above the first one (m + 1 entries, overwritten by the last row filled) and its start
  // (fitting search) or equal count (full alignment); moves: the decisions of the whole table, m per row.
  double* row;
  uint32_t* aux;
  uint8_t* moves;
};

// Fills all job.rows rows; returns how many (all of them).
size_t fill_avx2(const Job& job);
// The window's keys into out[kPad .. kPad + m), last character first (the pads are the caller's).
void window_keys_avx2(const char32_t* ch, const uint8_t* homophone, const uint8_t* shape, size_t m, uint64_t* out);
size_t fill_sse42(const Job& job);

}  // namespace lintora::align::dp_stripes
