// Cutting a large answer into slices the page can take one message at a time: a JSON array is cut
// between its elements, and every slice is itself a JSON array, so the page parses each on its own
// and joins them into the same list. Pure text work, no platform.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintora::inline shell {

// Answers larger than this go to the page in slices, each at most kAnswerSliceBytes. Below it one
// message is cheaper: a two-hour programme's results (about 0.8 MB) arrive and parse in a few
// milliseconds, while slices would add round trips to the click-to-list time.
inline constexpr size_t kAnswerSlicedAbove = 1024 * 1024;
inline constexpr size_t kAnswerSliceBytes = 256 * 1024;
// Slices the page takes from the answer folder cost a fraction per byte, so they can be larger and
// fewer (each slice is a round trip), for the same longest hold of the page's thread.
inline constexpr size_t kAnswerSliceBytesTaken = 512 * 1024;

// The array's elements regrouped into arrays of at most max_bytes of text each (an element larger
// than that forms a slice alone), in order; nullopt when the text is not one well-formed JSON array
// at its top level (it then travels whole). An empty array gives one slice "[]".
std::optional<std::vector<std::string>> slice_json_array(std::string_view text, size_t max_bytes);

}  // namespace lintora::inline shell
