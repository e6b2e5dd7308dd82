// libFuzzer target: cutting an answer into slices. Whatever the text, slices are only made of a
// top-level array, and of a text that is no JSON only slices that are no JSON either; each slice is an array, none is larger than the limit unless it holds
// a single element, and the slices' elements joined give back the array's elements in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json.h"
#include "shell/answer_slices.h"

namespace {

// Answers are written by the program's own JSON writer, so they are UTF-8; the slicer does not
// check the bytes of strings, the reference parser does.
bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lintora;
  if (size < 1) return 0;
  const size_t max_bytes = 1 + data[0] * 4;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!valid_utf8(text)) return 0;
  const auto slices = slice_json_array(text, max_bytes);
  const Json whole = Json::parse(text, nullptr, false);
  if (!slices) return 0;
  if (!whole.is_discarded() && !whole.is_array()) std::abort();  // sliced something that is no array
  // The slicer reads the array's structure, not its elements' grammar: a text that is no JSON may
  // be sliced, but then a slice fails as JSON too, so the call fails as the whole text would.
  if (whole.is_discarded()) {
    for (const std::string& s : *slices)
      if (Json::parse(s, nullptr, false).is_discarded()) return 0;
    std::abort();
  }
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
