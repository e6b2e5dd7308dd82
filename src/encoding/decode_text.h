// Decoding text files of unknown encoding (BOM, strict UTF-8, else WHATWG gb18030).
#pragma once

#include <string>
#include <string_view>

namespace lintora {

// The decoded text (UTF-8) and its encoding label, e.g. "UTF-8 (BOM)", "GBK/GB18030".
struct DecodedText {
  std::string text;
  std::string label;
};

// Never fails: every byte sequence decodes to some text.
DecodedText decode_text(std::string_view bytes);

}  // namespace lintora
