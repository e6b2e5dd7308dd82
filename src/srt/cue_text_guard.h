// Keeping a cue's text one cue when it is written: blank lines and lines shaped like timing lines.
#pragma once

#include <string>
#include <string_view>

namespace lintora::inline srt::subtitle {

// Marks a text line that would read as a timing line: U+2060 WORD JOINER, invisible when shown.
inline constexpr std::string_view kTextLineMark = "\xE2\x81\xA0";

// Appends a cue's text for SubRip: a blank line becomes a line holding one space, and a line that
// reads as a timing line gets kTextLineMark in front.
void append_srt_cue_text(std::string& out, std::string_view text);

// Appends a cue's text for WebVTT, where a blank line ends the cue: blank lines are left out and
// the lines around them stay on their own lines.
void append_vtt_cue_text(std::string& out, std::string_view text);

// The reader's side: a text line carrying kTextLineMark before a timing-shaped rest loses the mark.
std::string_view unmark_text_line(std::string_view line);

}  // namespace lintora::inline srt::subtitle
