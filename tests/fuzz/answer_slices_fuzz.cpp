// libFuzzer target: cutting an answer into slices. Whatever the text, slices are only made of a
// well-formed top-level array; each slice is an array, none is larger than the limit unless it holds
// a single element, and the slices' elements joined give back the array's elements in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json.h"
#include "shell/answer_slices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lintora;
  if (size < 1) return 0;
  const size_t max_bytes = 1 + data[0] * 4;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto slices = slice_json_array(text, max_bytes);
  const Json whole = Json::parse(text, nullptr, false);
  if (!slices) return 0;
  if (whole.is_discarded() || !whole.is_array()) std::abort();  // sliced something that is no array
  Json joined = Json::array();
  for (const std::string& s : *slices) {
    const Json part = Json::parse(s, nullptr, false);
    if (part.is_discarded() || !part.is_array()) std::abort();
    if (s.size() > max_bytes + 2 && part.size() > 1) std::abort();
    for (const Json& e : part) joined.push_back(e);
  }
  if (joined != whole) std::abort();
  return 0;
}
