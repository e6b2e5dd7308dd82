// libFuzzer target: reading subtitle files of every format from raw bytes, and writing them back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "srt/subtitle_parser.h"
#include "srt/subtitle_writer.h"

namespace {

void check(const lintora::ParseResult& result) {
  for (const lintora::Subtitle& s : result.subtitles) {
    // an end never lies at or before a non-zero start; plain text has no times at all
    if (s.end_ms <= s.start_ms && !(s.start_ms == 0 && s.end_ms == 0)) std::abort();
    if (s.start_ms > 86'400'000) std::abort();
  }
  for (const char* format : {"SRT", "VTT", "ASS", "SSA"}) {
    const std::string out = lintora::write_subtitles(result.subtitles, format);
    if (out.size() < result.subtitles.size()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(lintora::parse_subtitle_bytes(bytes));
  // The readers also get the raw bytes as text, so they see input that was never decoded.
  check(lintora::parse_subtitle_text(bytes));
  return 0;
}
