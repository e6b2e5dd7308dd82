// Decoding that also tells where in the file each decoded character came from, so that a part of
// the text can be replaced in the file's own bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "encoding/decode_text.h"

namespace lintora::inline encoding {

// The text and label of decode_text, and for every byte offset o of the text (and o = text size)
// the offset in `bytes` where the character holding text byte o starts; at the text's end, the end
// of the last decoded character (an ignored odd UTF-16 byte lies after it).
struct MappedText {
  DecodedText decoded;
  std::vector<uint32_t> starts;
};

MappedText decode_text_mapped(std::string_view bytes);

}  // namespace lintora::inline encoding
