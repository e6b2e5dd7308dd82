// SubRip reader: optional index line, timing line, text lines up to a blank or the next timing line.
#include <cstdint>

#include "srt/subtitle_readers.h"
#include "srt/subtitle_text.h"

namespace lintora::subtitle {

namespace {

bool all_ascii_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

ReadOutcome read_srt(const std::vector<std::string_view>& lines, bool with_places) {
  ReadOutcome out;
  const size_t count = lines.size();
  uint32_t number = 1;
  size_t i = 0;
  while (i < count) {
    std::string_view line = trim(lines[i]);
    if (line.empty()) {
      ++i;
      continue;
    }
    if (all_ascii_digits(line)) {
      // index line; a number too large for 32 bits keeps the running count
      if (auto v = parse_number_u32(line)) number = *v;
      if (++i >= count) break;
      line = trim(lines[i]);
    }
    if (auto range = parse_timing_line(line)) {
      size_t end = i + 1;
      while (end < count && !trim(lines[end]).empty() && !is_timing_line(lines[end])) ++end;
      out.subtitles.push_back(
          Subtitle{number, range->start_ms, effective_end(range->start_ms, range->end_ms), join_trimmed(lines, i + 1, end)});
      if (with_places) out.places.push_back(lines_place(lines, i, i + 1, end));
      ++number;  // past 4294967295 the count wraps to 0, which the writers show as the position
      i = end;
      while (i < count && trim(lines[i]).empty()) ++i;
      continue;
    }
    if (!out.warning) out.warning = "第 " + std::to_string(i + 1) + " 行格式无法识别，已跳过";
    ++number;  // the broken block's number is used up
    ++i;
  }
  if (out.subtitles.empty() && !out.warning) out.warning = std::string(kNoEntries);
  return out;
}

}  // namespace lintora::subtitle
