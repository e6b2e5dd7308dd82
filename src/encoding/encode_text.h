// Writing text back in the encodings that decode_text reads: UTF-16 and the WHATWG gb18030 encoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lintora::inline encoding {

// The next code point of UTF-8 text at s[*i], advancing *i; a stray byte gives U+FFFD.
char32_t next_code_point(std::string_view s, size_t* i);

// Appends the gb18030 bytes of one scalar value; returns how many were written (1, 2 or 4),
// or 0 for the one code point the encoder refuses (U+E5E5).
size_t append_gb18030(std::string& out, char32_t cp);

// UTF-8 text as GB18030 bytes. *unencodable (when given) is set when a code point had no bytes
// (it is left out).
std::string encode_gb18030(std::string_view utf8, bool* unencodable = nullptr);

// UTF-8 text as UTF-16 code units without a byte-order mark.
std::string encode_utf16(std::string_view utf8, bool big_endian);

}  // namespace lintora::inline encoding
