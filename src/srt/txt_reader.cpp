// Text reader: entries from timing lines when there are any, else one entry per non-empty line.
#include "srt/subtitle_readers.h"
#include "srt/subtitle_text.h"

namespace lintora::subtitle {

ReadOutcome read_txt(const std::vector<std::string_view>& lines) {
  ReadOutcome out;
  const size_t count = lines.size();

  bool timed = false;
  for (std::string_view line : lines) {
    if (is_timing_line(line)) {
      timed = true;
      break;
    }
  }

  if (!timed) {
    uint32_t number = 1;
    for (std::string_view raw : lines) {
      const std::string_view line = trim(raw);
      if (line.empty()) continue;
      out.subtitles.push_back(Subtitle{number++, 0, 0, std::string(line)});
    }
    if (out.subtitles.empty()) out.warning = std::string(kEmptyText);
    return out;
  }

  uint32_t number = 1;
  std::string rest;
  size_t i = 0;
  while (i < count) {
    const std::string_view line = trim(lines[i]);
    if (line.empty() || !is_timing_line(line)) {
      ++i;
      continue;
    }
    auto range = parse_timing_line(line, &rest);
    ++i;
    if (!range) continue;
    std::string text(trim(rest));
    if (text.empty()) {
      // the text is on the following lines, up to a blank or the next timing line
      size_t end = i;
      while (end < count && !trim(lines[end]).empty() && !is_timing_line(lines[end])) ++end;
      text = join_trimmed(lines, i, end);
      i = end;
    }
    out.subtitles.push_back(
        Subtitle{number++, range->start_ms, effective_end(range->start_ms, range->end_ms), std::move(text)});
  }
  return out;
}

}  // namespace lintora::subtitle
