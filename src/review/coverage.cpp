/*
 * Reports what the subtitles and the script do not share. unplaced_subtitles lists the subtitles
 * whose result is unmatched. unread_passages finds each matched result's script text in the script
 * and marks those bytes as covered. It then walks the script line by line and keeps every
 * uncovered run long enough to count, tagging it with the nearest result placed before it.
 * unread_line and csv_extra_rows turn these findings into the shown message and the CSV report
 * rows.
 */
#include "review/coverage.h"

#include <algorithm>

#include "encoding/unicode_props.h"
#include "review/passes.h"
#include "review/text.h"

namespace lintora::inline review {

namespace {

// Counts code points other than white space and quick punctuation; unread_passages compares this
// count with `min`.
size_t count_text(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();)
    if (!is_space_or_quick_punct(next_char(s, &i))) ++n;
  return n;
}

// U+FEFF (byte-order mark) is trimmed like white space.
bool is_trimmed(char32_t c) { return is_white_space(c) || c == 0xFEFF; }

// b moves past leading trimmed characters. e marks the end of the last untrimmed character and
// starts at b, so an all-blank string gives an empty view.
std::string_view trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    size_t i = b;
    if (!is_trimmed(next_char(s, &i))) break;
    b = i;
  }
  size_t e = b;
  for (size_t i = b; i < s.size();) {
    if (!is_trimmed(next_char(s, &i))) e = i;
  }
  return s.substr(b, e - b);
}

}  // namespace

std::vector<UnplacedSubtitle> unplaced_subtitles(const std::vector<SubtitleResult>& results, std::span<const Subtitle> subs) {
  std::vector<UnplacedSubtitle> out;
  for (size_t k = 0; k < results.size() && k < subs.size(); ++k)
    if (!results[k].matched) out.push_back({static_cast<uint32_t>(k), subs[k].index, subs[k].text});
  return out;
}

std::vector<UnreadPassage> unread_passages(std::string_view src, const std::vector<SubtitleResult>& results, size_t min) {
  std::vector<UnreadPassage> out;
  if (src.empty()) return out;
  std::vector<uint8_t> covered(src.size() + 1, 0);
  std::vector<std::pair<size_t, int64_t>> starts;
  size_t cursor = 0;
  for (size_t k = 0; k < results.size(); ++k) {
    const SubtitleResult& r = results[k];
    if (!r.matched || r.source_text.empty()) continue;
    const std::string& t = r.source_text;
    // Searching from the end of the previous match keeps repeated phrases in order: the second
    // "好的" maps to the second occurrence. Searching from the start is the fallback.
    size_t at = src.find(t, cursor);
    if (at == std::string_view::npos) at = src.find(t);
    if (at == std::string_view::npos) continue;
    std::fill(covered.begin() + at, covered.begin() + at + t.size(), 1);
    starts.emplace_back(at, static_cast<int64_t>(k));
    cursor = at + t.size();
  }
  // Fallback finds can land before earlier ones. The stable sort orders the starts by offset, and
  // equal offsets keep result order.
  std::stable_sort(starts.begin(), starts.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // Returns the result at the last start at or before pos. A position before every start gets the
  // first placed result; -1 only when nothing was placed.
  auto near_of = [&](size_t pos) -> int64_t {
    auto it = std::upper_bound(starts.begin(), starts.end(), pos, [](size_t p, auto& s) { return p < s.first; });
    if (it != starts.begin()) return std::prev(it)->second;
    return starts.empty() ? -1 : starts[0].second;
  };
  uint32_t para = 0;
  size_t line_start = 0;
  // `<=` visits the text after the last '\n'; a trailing '\n' yields an empty line, which is
  // skipped.
  while (line_start <= src.size()) {
    size_t line_end = src.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = src.size();
    if (!trim(src.substr(line_start, line_end - line_start)).empty()) {
      ++para;
      size_t j = line_start;
      while (j < line_end) {
        if (covered[j]) {
          ++j;
          continue;
        }
        const size_t from = j;
        while (j < line_end && !covered[j]) ++j;
        const std::string_view text = src.substr(from, j - from);
        // The length test runs on the untrimmed run. The stored start is the run's first byte, and
        // its text is trimmed.
        if (count_text(text) >= min) out.push_back({para, from, std::string(trim(text)), near_of(from)});
      }
    }
    line_start = line_end + 1;
  }
  return out;
}

std::string unread_line(const UnreadPassage& p) {
  size_t i = 0, n = 0;
  // Advances by code points, so the excerpt never splits a UTF-8 sequence; "…" is added only when
  // text remains.
  while (i < p.text.size() && n < 24) {
    next_char(p.text, &i);
    ++n;
  }
  const std::string excerpt = i < p.text.size() ? p.text.substr(0, i) + "…" : p.text;
  return "原文第 " + std::to_string(p.para) + " 段：「" + excerpt + "」未被朗读";
}

std::vector<std::vector<std::string>> csv_extra_rows(const std::vector<UnplacedSubtitle>& unplaced,
                                                     const std::vector<UnreadPassage>& unread) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& u : unplaced) rows.push_back({std::to_string(u.index), u.text, "", kCsvUnplaced});
  for (const auto& p : unread) rows.push_back({"原文第 " + std::to_string(p.para) + " 段", "", p.text, kCsvUnread});
  return rows;
}

}  // namespace lintora::inline review
