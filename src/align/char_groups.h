// The raw homophone and similar-shape group tables, in table order.
#pragma once

#include <span>

namespace lintora::inline align {

// The 94 homophone groups; each entry holds the group's characters, UTF-8, without separators.
std::span<const char8_t* const> homophone_groups();
// The 25 similar-shape groups, in the same form.
std::span<const char8_t* const> shape_groups();

}  // namespace lintora::inline align
