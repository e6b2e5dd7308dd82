// libFuzzer target: decoding raw bytes of unknown encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "encoding/decode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Every decoder must produce well-formed UTF-8 whatever the input.
  const lintora::DecodedText decoded = lintora::decode_text(bytes);
  if (!lintora::is_valid_utf8(decoded.text)) std::abort();

  const std::string lenient = lintora::decode_utf8_lenient(bytes);
  if (!lintora::is_valid_utf8(lenient)) std::abort();
  // Lenient decoding leaves well-formed input unchanged.
  if (lintora::is_valid_utf8(bytes) && lenient != bytes) std::abort();

  bool had_error = false;
  const std::string gb = lintora::decode_gb18030(bytes, &had_error);
  if (!lintora::is_valid_utf8(gb)) std::abort();
  // A reported error always leaves a replacement character behind.
  if (had_error && gb.find("\xEF\xBF\xBD") == std::string::npos) std::abort();

  if (!lintora::is_valid_utf8(lintora::decode_utf16(bytes, false))) std::abort();
  if (!lintora::is_valid_utf8(lintora::decode_utf16(bytes, true))) std::abort();
  return 0;
}
