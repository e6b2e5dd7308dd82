// Encoding detection: byte-order marks, then UTF-8 (strict, or with a few bad bytes), else gb18030.
#include "encoding/decode_text.h"

#include "encoding/utf8_step.h"

namespace lintora::inline encoding {

namespace {

bool starts_with_bytes(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// Ill-formed sequences (each maximal subpart once), well-formed multi-byte characters, and where
// the first ill-formed sequence starts.
struct Utf8Scan {
  size_t errors = 0;
  size_t multibyte = 0;
  size_t first_error = 0;
};

Utf8Scan scan_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  Utf8Scan scan;
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = utf8_step(p, i, n);
    if (step.ok) {
      ++scan.multibyte;
    } else {
      if (scan.errors++ == 0) scan.first_error = i;
    }
    i += step.length;
  }
  return scan;
}

// Mostly UTF-8: at most one ill-formed sequence per 1,000 bytes (one at least, for a cut-off
// last character of a small file) and more well-formed multi-byte characters than ill-formed ones.
bool mostly_utf8(const Utf8Scan& scan, size_t size) {
  const size_t allowed = size / 1000 > 1 ? size / 1000 : 1;
  return scan.errors <= allowed && scan.multibyte > scan.errors;
}

size_t line_of(std::string_view bytes, size_t offset) {
  size_t line = 1;
  for (size_t k = 0; k < offset; ++k)
    if (bytes[k] == '\n') ++line;
  return line;
}

}  // namespace

std::string mostly_utf8_warning(std::string_view bytes) {
  const Utf8Scan scan = scan_utf8(bytes);
  if (!mostly_utf8(scan, bytes.size())) return {};
  return "第 " + std::to_string(line_of(bytes, scan.first_error)) + " 行起有无法识别的字符，已替换为 \xEF\xBF\xBD";
}

DecodedText decode_text(std::string_view bytes) {
  if (starts_with_bytes(bytes, "\xEF\xBB\xBF")) return {decode_utf8_lenient(bytes.substr(3)), "UTF-8 (BOM)", {}};
  if (starts_with_bytes(bytes, "\xFF\xFE")) return {decode_utf16(bytes.substr(2), false), "UTF-16 LE", {}};
  if (starts_with_bytes(bytes, "\xFE\xFF")) return {decode_utf16(bytes.substr(2), true), "UTF-16 BE", {}};
  if (is_valid_utf8(bytes)) return {std::string(bytes), "UTF-8", {}};
  if (std::string warning = mostly_utf8_warning(bytes); !warning.empty())
    return {decode_utf8_lenient(bytes), "UTF-8 (含无法识别字符)", std::move(warning)};
  bool had_error = false;
  std::string text = decode_gb18030(bytes, &had_error);
  return {std::move(text), had_error ? "GBK (含无法识别字符)" : "GBK/GB18030", {}};
}

DecodedText decode_text_moved(std::string bytes) {
  if (!starts_with_bytes(bytes, "\xEF\xBB\xBF") && !starts_with_bytes(bytes, "\xFF\xFE") &&
      !starts_with_bytes(bytes, "\xFE\xFF") && is_valid_utf8(bytes)) {
    return {std::move(bytes), "UTF-8", {}};
  }
  return decode_text(bytes);
}

}  // namespace lintora::inline encoding
