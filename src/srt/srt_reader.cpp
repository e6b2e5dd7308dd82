// SubRip reader: optional index line, timing line, text lines up to a blank or the next timing line.
#include <cstdint>

#include "srt/cue_text_guard.h"
#include "srt/subtitle_readers.h"
#include "srt/subtitle_text.h"

namespace lintora::inline srt::subtitle {

namespace {

bool all_ascii_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A line holding one space keeps a blank line inside a text (so the writers keep it) when more
// text, not the next entry, follows the run of such lines.
bool is_kept_blank(const std::vector<std::string_view>& lines, size_t k) {
  size_t j = k;
  while (j < lines.size() && lines[j] == " ") ++j;
  if (j == k || j >= lines.size()) return false;
  const std::string_view next = trim(lines[j]);
  if (next.empty() || is_timing_line(next)) return false;
  return !(all_ascii_digits(next) && j + 1 < lines.size() && is_timing_line(lines[j + 1]));
}

bool continues_text(const std::vector<std::string_view>& lines, size_t k) {
  if (trim(lines[k]).empty()) return is_kept_blank(lines, k);
  return !is_timing_line(lines[k]);
}

std::string cue_text(const std::vector<std::string_view>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t k = from; k < to; ++k) {
    if (k != from) text.push_back('\n');
    text.append(trim(unmark_text_line(lines[k])));
  }
  return text;
}

}  // namespace

ReadOutcome read_srt(const std::vector<std::string_view>& lines, bool with_places) {
  ReadOutcome out;
  const size_t count = lines.size();
  // A cue takes a timing line and mostly an index, a text and a blank line: room for a cue per three
  // lines spares the list its copies as it grows (room never used is never touched).
  out.subtitles.reserve(count / 3 + 1);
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
      while (end < count && continues_text(lines, end)) ++end;
      out.subtitles.push_back(
          Subtitle{number, range->start_ms, effective_end(range->start_ms, range->end_ms), cue_text(lines, i + 1, end)});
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

}  // namespace lintora::inline srt::subtitle
