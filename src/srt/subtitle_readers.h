// The readers of each subtitle format, over the lines of the decoded text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace lintora::inline srt::subtitle {

// Where one entry's text sits in the decoded text, for rewriting it in place. All views point
// into the text that was read.
struct TextPlace {
  // How a line break of the entry's text is written: the entry's own line end (SRT, WebVTT,
  // text on the lines after a timing line), "\N" (ASS/SSA), or not at all, the text being one
  // line of the file (plain text, text on the timing line itself): breaks become spaces.
  enum class Breaks { kLineEnd, kAssEscape, kSpace };
  Breaks breaks = Breaks::kLineEnd;
  // The text's lines as read: trimmed lines of the file, or the pieces between ASS line-break
  // escapes. Empty for an entry without text.
  std::vector<std::string_view> lines;
  // The line that carries the entry's times (the whole raw line): its line end is the entry's,
  // and an entry without text gets new text on the line after it.
  std::string_view head;
  // False when the text cannot be replaced without touching something else (text tokens mixed
  // with times on one timing line).
  bool replaceable = true;
};

// What one reader found: the entries in file order and at most one warning; `places` (one per
// entry) only when the caller asked for them.
struct ReadOutcome {
  std::vector<Subtitle> subtitles;
  std::optional<std::string> warning;
  std::vector<TextPlace> places;
};

inline constexpr std::string_view kNoEntries = "未能解析出任何字幕条目";
inline constexpr std::string_view kEmptyText = "文本为空";

// SubRip (and anything with a time-range arrow).
// Each reader fills ReadOutcome::places when `with_places` is set.
ReadOutcome read_srt(const std::vector<std::string_view>& lines, bool with_places = false);
// WebVTT.
ReadOutcome read_vtt(const std::vector<std::string_view>& lines, bool with_places = false);
// ASS and SSA; *is_ssa tells whether the script declares ScriptType v4.00.
ReadOutcome read_ass(const std::vector<std::string_view>& lines, bool* is_ssa, bool with_places = false);
// Text with timing lines, or one subtitle per non-empty line when there are none.
ReadOutcome read_txt(const std::vector<std::string_view>& lines, bool with_places = false);

}  // namespace lintora::inline srt::subtitle
