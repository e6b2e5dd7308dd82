// Text reader: entries from timing lines when there are any, else one entry per non-empty line.
#include "srt/subtitle_readers.h"
#include "srt/subtitle_text.h"

namespace lintora::inline srt::subtitle {

namespace {

constexpr std::string_view kArrow = "\xE2\x86\x92";  // U+2192

// The place of a text written on its timing line: from the first to the last token that is not a
// time or an arrow. Times or arrows between them make the text not replaceable.
TextPlace rest_place(std::string_view raw, std::string_view line) {
  TextPlace place;
  place.breaks = TextPlace::Breaks::kSpace;
  place.head = raw;
  const char* first = nullptr;
  const char* last = nullptr;
  bool other_after_first = false;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    size_t j = line.find_first_of(" \t", i);
    if (j == std::string_view::npos) j = line.size();
    const std::string_view token = line.substr(i, j - i);
    i = j;
    const bool other = token == "-->" || token == "->" || token == kArrow || token == "-" || parse_time(token);
    if (other) {
      if (first) other_after_first = true;
      continue;
    }
    if (!first) first = token.data();
    if (other_after_first) place.replaceable = false;
    last = token.data() + token.size();
  }
  place.lines.push_back(trim(std::string_view(first, static_cast<size_t>(last - first))));
  return place;
}

}  // namespace

ReadOutcome read_txt(const std::vector<std::string_view>& lines, bool with_places) {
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
      if (with_places) {
        TextPlace place;
        place.breaks = TextPlace::Breaks::kSpace;
        place.head = raw;
        place.lines.push_back(line);
        out.places.push_back(std::move(place));
      }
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
      if (with_places) out.places.push_back(lines_place(lines, i - 1, i, end));
      i = end;
    } else if (with_places) {
      out.places.push_back(rest_place(lines[i - 1], line));
    }
    out.subtitles.push_back(
        Subtitle{number++, range->start_ms, effective_end(range->start_ms, range->end_ms), std::move(text)});
  }
  return out;
}

}  // namespace lintora::inline srt::subtitle
