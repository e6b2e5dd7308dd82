// The generated traditional-to-simplified character table (tools/gen_t2s_table.mjs writes t2s_table.cpp).
#pragma once

#include <cstddef>

namespace lintora::inline align {

// A traditional or variant hanzi and its simplified form.
struct T2sPair {
  char32_t from;
  char32_t to;
};

// Ascending by `from`.
extern const T2sPair kT2sPairs[];
extern const std::size_t kT2sPairCount;

}  // namespace lintora::inline align
