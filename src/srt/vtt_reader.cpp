// WebVTT reader: header, NOTE/STYLE/REGION blocks, then cues up to a blank line.
#include "srt/subtitle_readers.h"
#include "srt/cue_text_guard.h"
#include "srt/subtitle_text.h"

namespace lintora::inline srt::subtitle {

namespace {

// Index of the first line at or after i that is empty after trimming (or the end).
size_t next_blank(const std::vector<std::string_view>& lines, size_t i) {
  while (i < lines.size() && !trim(lines[i]).empty()) ++i;
  return i;
}

}  // namespace

ReadOutcome read_vtt(const std::vector<std::string_view>& lines, bool with_places) {
  ReadOutcome out;
  const size_t count = lines.size();
  size_t i = 0;

  // Header: the signature line, blank lines, notes and style or region blocks.
  while (i < count) {
    const std::string_view line = trim(lines[i]);
    if (line.empty() || line == "WEBVTT" || line.starts_with("WEBVTT ")) {
      ++i;
    } else if (line.starts_with("NOTE")) {
      i = next_blank(lines, i);
    } else if (line.starts_with("STYLE") || line.starts_with("REGION")) {
      // up to and including a blank line or a line holding only "}"
      for (;;) {
        const std::string_view block_line = trim(lines[i++]);
        if (block_line.empty() || block_line == "}" || i >= count) break;
      }
    } else {
      break;
    }
  }

  uint32_t number = 1;
  while (i < count) {
    const std::string_view line = trim(lines[i]);
    if (line.empty()) {
      ++i;
    } else if (line.starts_with("NOTE")) {
      i = next_blank(lines, i);
    } else if (line.find("-->") != std::string_view::npos) {
      auto range = parse_timing_line(line);
      if (!range) {
        ++i;
        continue;
      }
      const size_t end = next_blank(lines, i + 1);
      if (end > i + 1) {
        out.subtitles.push_back(Subtitle{number, range->start_ms, effective_end(range->start_ms, range->end_ms),
                                         unescape_vtt_arrows(join_trimmed(lines, i + 1, end))});
        if (with_places) out.places.push_back(lines_place(lines, i, i + 1, end));
        ++number;
      }
      i = end;
    } else {
      ++i;  // cue identifiers and stray text
    }
  }
  if (out.subtitles.empty()) out.warning = std::string(kNoEntries);
  return out;
}

}  // namespace lintora::inline srt::subtitle
