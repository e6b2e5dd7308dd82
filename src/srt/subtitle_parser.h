// Reading a subtitle file: format detection from the content, then the format's reader.
#pragma once

#include <string>
#include <string_view>

#include "core/records.h"
#include "srt/subtitle_readers.h"

namespace lintora::inline srt {

// Detects the format of decoded text and reads it; `encoding` is left empty.
ParseResult parse_subtitle_text(std::string_view text);

// A reading that also tells where each entry's text sits (views into the text that was read).
struct PlacedParse {
  ParseResult result;
  std::vector<subtitle::TextPlace> places;  // one per entry
};
PlacedParse parse_subtitle_places(std::string_view text);

// Decodes the bytes of a subtitle file and reads them; never fails.
ParseResult parse_subtitle_bytes(std::string_view bytes);
// The same, taking the bytes over (UTF-8 files are then read without a copy).
ParseResult parse_subtitle_bytes_moved(std::string bytes);

}  // namespace lintora::inline srt
