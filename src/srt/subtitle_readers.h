// The readers of each subtitle format, over the lines of the decoded text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace lintora::subtitle {

// What one reader found: the entries in file order and at most one warning.
struct ReadOutcome {
  std::vector<Subtitle> subtitles;
  std::optional<std::string> warning;
};

inline constexpr std::string_view kNoEntries = "未能解析出任何字幕条目";
inline constexpr std::string_view kEmptyText = "文本为空";

// SubRip (and anything with a time-range arrow).
ReadOutcome read_srt(const std::vector<std::string_view>& lines);
// WebVTT.
ReadOutcome read_vtt(const std::vector<std::string_view>& lines);
// ASS and SSA; *is_ssa tells whether the script declares ScriptType v4.00.
ReadOutcome read_ass(const std::vector<std::string_view>& lines, bool* is_ssa);
// Text with timing lines, or one subtitle per non-empty line when there are none.
ReadOutcome read_txt(const std::vector<std::string_view>& lines);

}  // namespace lintora::subtitle
