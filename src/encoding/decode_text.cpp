// Encoding detection: byte-order marks, then strict UTF-8, else gb18030.
#include "encoding/decode_text.h"

namespace lintora {

namespace {

bool starts_with_bytes(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

}  // namespace

DecodedText decode_text(std::string_view bytes) {
  if (starts_with_bytes(bytes, "\xEF\xBB\xBF")) return {decode_utf8_lenient(bytes.substr(3)), "UTF-8 (BOM)"};
  if (starts_with_bytes(bytes, "\xFF\xFE")) return {decode_utf16(bytes.substr(2), false), "UTF-16 LE"};
  if (starts_with_bytes(bytes, "\xFE\xFF")) return {decode_utf16(bytes.substr(2), true), "UTF-16 BE"};
  if (is_valid_utf8(bytes)) return {std::string(bytes), "UTF-8"};
  bool had_error = false;
  std::string text = decode_gb18030(bytes, &had_error);
  return {std::move(text), had_error ? "GBK (含无法识别字符)" : "GBK/GB18030"};
}

}  // namespace lintora
