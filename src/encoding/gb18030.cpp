// The gb18030 decoder of the WHATWG Encoding Standard (replacement mode).
#include <algorithm>

#include "encoding/decode_text.h"
#include "encoding/gb18030_decoder.h"
#include "encoding/utf8_append.h"

namespace lintora::inline encoding {

using encoding::append_utf8;

// A four-byte pointer's code point: the supplementary planes follow one another without a gap;
// below them, the range holding the pointer gives it (a range of code point 0 has none).
char32_t gb18030::four_byte_code_point(uint32_t pointer) {
  if (pointer >= 189000 && pointer <= 1237575) return 0x10000 + (pointer - 189000);
  if (pointer >= kFourByteBmpPointers) return 0;
  const FourByteRange* end = kFourByteRanges + kFourByteRangeCount;
  const FourByteRange* it =
      std::upper_bound(kFourByteRanges, end, pointer, [](uint32_t p, const FourByteRange& r) { return p < r.pointer; });
  --it;  // the first range starts at pointer 0
  if (it->code_point == 0) return 0;
  return it->code_point + (pointer - it->pointer);
}

std::string decode_gb18030(std::string_view bytes, bool* had_error) {
  struct Sink {
    std::string_view bytes;
    std::string out;
    void ascii(size_t from, size_t to) { out.append(bytes.data() + from, to - from); }
    void put(char32_t cp, size_t) { append_utf8(out, cp); }
  } sink{bytes, {}};
  sink.out.reserve(bytes.size() + bytes.size() / 2);
  const bool error = gb18030::decode(bytes, sink);
  if (had_error) *had_error = error;
  return std::move(sink.out);
}

}  // namespace lintora::inline encoding
