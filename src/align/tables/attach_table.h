// Code point tables of the characters that attach to the one before them (generated).
#pragma once

#include <cstddef>

namespace lintora::inline align {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// Combining marks (General_Category M, variation selectors included), sorted, disjoint.
extern const CodeRange kMarkRanges[];
extern const size_t kMarkRangeCount;
// Extended_Pictographic: the emoji a zero-width joiner joins into one sequence.
extern const CodeRange kPictographicRanges[];
extern const size_t kPictographicRangeCount;

}  // namespace lintora::align
