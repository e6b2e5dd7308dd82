// Decoding text files of unknown encoding (BOM, strict UTF-8, else WHATWG gb18030).
#pragma once

#include <string>
#include <string_view>

namespace lintora::inline encoding {

// The decoded text (UTF-8) and its encoding label, e.g. "UTF-8 (BOM)", "GBK/GB18030".
struct DecodedText {
  std::string text;
  std::string label;
  std::string warning;  // empty when there is nothing to say
};

// Never fails: every byte sequence decodes to some text.
DecodedText decode_text(std::string_view bytes);
// The same, taking the bytes over without a copy when they are UTF-8 already (most files).
DecodedText decode_text_moved(std::string bytes);

// For bytes that are not valid UTF-8: the warning to give when they are still mostly UTF-8 (read as
// UTF-8 with U+FFFD, labelled "UTF-8 (含无法识别字符)"); empty when they are to be read as gb18030.
std::string mostly_utf8_warning(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// UTF-8 decoding that replaces each maximal ill-formed subpart by one U+FFFD.
std::string decode_utf8_lenient(std::string_view bytes);

// UTF-16 without its mark; an odd last byte is ignored, unpaired surrogates become U+FFFD.
std::string decode_utf16(std::string_view bytes, bool big_endian);

// The WHATWG gb18030 decoder in replacement mode; sets *had_error when any error was replaced.
std::string decode_gb18030(std::string_view bytes, bool* had_error);

}  // namespace lintora::inline encoding
