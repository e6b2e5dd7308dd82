// File names as the page sees them. A Linux file name is bytes; the page holds text. A name that is
// UTF-8 travels as it is; each byte that is not part of a UTF-8 character (a GBK name from a Windows
// archive) travels as one character of a private range, U+10FE80 to U+10FEFF, and turns back into
// that very byte when the name comes back, so the file is opened by its real bytes. The page shows
// those characters as "\xHH".
#pragma once

#include <string>
#include <string_view>

namespace lintora::inline encoding {

// First and last of the characters standing for single bytes 0x80..0xFF.
inline constexpr char32_t kPathByteFirst = 0x10FE80;
inline constexpr char32_t kPathByteLast = 0x10FEFF;

// The name's bytes as text: always valid UTF-8, and path_bytes_of gives the bytes back exactly. A
// name that holds one of the range's own characters has its bytes carried one by one as well.
std::string path_text_of(std::string_view bytes);

// The bytes a text from the page names: the range's characters become their bytes, the rest stays.
std::string path_bytes_of(std::string_view text);

}  // namespace lintora::inline encoding
