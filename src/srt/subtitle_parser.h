// Reading a subtitle file: format detection from the content, then the format's reader.
#pragma once

#include <string_view>

#include "core/records.h"

namespace lintora {

// Detects the format of decoded text and reads it; `encoding` is left empty.
ParseResult parse_subtitle_text(std::string_view text);

// Decodes the bytes of a subtitle file and reads them; never fails.
ParseResult parse_subtitle_bytes(std::string_view bytes);

}  // namespace lintora
