// libFuzzer target: read subtitles from raw bytes, write them in each format and read them back. The
// cues come back the same: same texts (less what the format cannot hold: blank lines inside a WebVTT
// cue, cues without text in WebVTT and ASS, control characters other than tab and line feed) and the
// same times at the format's precision.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "srt/cue_text_guard.h"
#include "srt/subtitle_parser.h"
#include "srt/subtitle_text.h"
#include "srt/subtitle_writer.h"

namespace {

using namespace lintora;

// What a format keeps of a text; false when the cue cannot be held. SubRip and WebVTT readers trim
// white space at both ends of every line, the ASS reader at both ends of the written field.
bool kept_text(std::string_view format, std::string text, std::string& out) {
  text = subtitle::without_controls(text);  // control characters never reach a written file
  if (format == "SRT" || format == "VTT") {
    std::string lines;
    for (size_t from = 0;;) {
      const size_t lf = text.find('\n', from);
      lines += subtitle::trim(std::string_view(text).substr(from, lf == std::string::npos ? lf : lf - from));
      if (lf == std::string::npos) break;
      lines += '\n';
      from = lf + 1;
    }
    text = std::move(lines);
  } else {
    // line feeds are written as "\N", so only the white space before the first and after the last goes
    const std::string_view all(text);
    const size_t first = all.find('\n'), last = all.rfind('\n');
    if (first == std::string_view::npos) {
      text = std::string(subtitle::trim(all));
    } else {
      const std::string_view head = subtitle::trim_start(all.substr(0, first));
      const std::string_view tail = all.substr(last + 1), kept_tail = subtitle::trim(tail);
      const size_t tail_end = kept_tail.empty() ? 0 : static_cast<size_t>(kept_tail.data() - tail.data()) + kept_tail.size();
      text = std::string(head) + std::string(all.substr(first, last + 1 - first)) + std::string(tail.substr(0, tail_end));
    }
  }
  if (format == "VTT") {
    text = subtitle::unescape_vtt_arrows(std::move(text));  // "--&gt;" reads back as the arrow
    for (size_t at; (at = text.find("\n\n")) != std::string::npos;) text.erase(at, 1);
    if (!text.empty() && text.front() == '\n') text.erase(0, 1);
  }
  if (format != "SRT" && text.empty()) return false;
  out = std::move(text);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ParseResult first = parse_subtitle_bytes(bytes);
  for (const char* format : {"SRT", "VTT", "ASS", "SSA"}) {
    const std::string written = write_subtitles(first.subtitles, format);
    const ParseResult back = parse_subtitle_text(written);
    std::vector<const Subtitle*> expected;
    std::vector<std::string> texts;
    for (const Subtitle& s : first.subtitles) {
      std::string t;
      if (!kept_text(format, s.text, t)) continue;
      expected.push_back(&s);
      texts.push_back(std::move(t));
    }
    if (expected.empty()) continue;  // an empty list reads back as nothing at all
    if (back.format != format || back.subtitles.size() != expected.size()) {
      std::fprintf(stderr, "%s: %zu cues read back as %s with %zu\n%s\n", format, expected.size(), back.format.c_str(),
                   back.subtitles.size(), written.c_str());
      std::abort();
    }
    const uint64_t step = std::string_view(format) == "ASS" || std::string_view(format) == "SSA" ? 10 : 1;
    for (size_t k = 0; k < expected.size(); ++k) {
      const Subtitle& got = back.subtitles[k];
      if (got.text != texts[k]) {
        std::fprintf(stderr, "%s cue %zu: wrote [%s] read [%s]\n", format, k, texts[k].c_str(), got.text.c_str());
        std::abort();
      }
      // An end at or before its start reads back a second after the start (text without times has both 0).
      const uint64_t start = expected[k]->start_ms / step * step;
      uint64_t end = expected[k]->end_ms / step * step;
      if (end <= start) end = start + 1000;
      if (got.start_ms != start || got.end_ms != end) {
        std::fprintf(stderr, "%s cue %zu: wrote %llu-%llu read %llu-%llu\n", format, k,
                     static_cast<unsigned long long>(expected[k]->start_ms),
                     static_cast<unsigned long long>(expected[k]->end_ms),
                     static_cast<unsigned long long>(got.start_ms), static_cast<unsigned long long>(got.end_ms));
        std::abort();
      }
    }
  }
  return 0;
}
