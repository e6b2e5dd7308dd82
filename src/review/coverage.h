// What the script does not back: subtitles with no place in the script, and script passages no
// subtitle covers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace lintora::inline review {

// A passage must hold at least this many characters other than punctuation and white space.
inline constexpr size_t kMinUnread = 10;

inline constexpr const char* kCsvUnplaced = "原文中找不到位置（口播增加或未匹配）";
inline constexpr const char* kCsvUnread = "原文未被朗读";

struct UnplacedSubtitle {
  uint32_t k;  // result position
  uint32_t index;
  std::string text;
};

struct UnreadPassage {
  uint32_t para;   // paragraph (non-empty line of the script) from 1
  uint64_t start;  // byte offset in the script
  std::string text;
  int64_t near;  // position of the last result placed before the passage, -1 when none
};

std::vector<UnplacedSubtitle> unplaced_subtitles(const std::vector<SubtitleResult>& results, std::span<const Subtitle> subs);

// Script passages no matched result's script text covers, paragraph by paragraph. A result's script
// text is looked for from where the previous one ended, then from the start.
std::vector<UnreadPassage> unread_passages(std::string_view source, const std::vector<SubtitleResult>& results,
                                           size_t min = kMinUnread);

// The line shown for a passage: 原文第 12 段：「…」未被朗读 (at most 24 characters quoted).
std::string unread_line(const UnreadPassage& p);

// The CSV report's extra rows (label, subtitle text, script text, status): the unplaced subtitles,
// then the unread passages.
std::vector<std::vector<std::string>> csv_extra_rows(const std::vector<UnplacedSubtitle>& unplaced,
                                                     const std::vector<UnreadPassage>& unread);

}  // namespace lintora::inline review
