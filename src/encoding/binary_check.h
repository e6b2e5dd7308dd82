// Telling text files from binary ones (images, archives, programs) before they are read as text.
#pragma once

#include <string_view>

namespace lintora::inline encoding {

// True when the bytes are plainly not text: a known image, archive, document-container or program
// signature, a NUL byte, or a high share of control characters or undecodable sequences in the first
// 64 KiB. Text with a UTF-16 byte-order mark is text. An empty file is text.
bool looks_binary(std::string_view bytes);

}  // namespace lintora::inline encoding
