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

// Marks a backslash that is text and not the start of "\N" or "\n": an empty override block,
// which renderers show as nothing and which every encoding can hold.
inline constexpr std::string_view kAssTextMark = "{}";

// Appends a cue's text for ASS/SSA: line feeds become "\N", and a backslash that the reader would
// take for a line break ("\N", "\n") gets kAssTextMark after it.
void append_ass_cue_text(std::string& out, std::string_view text);

// The ASS reader's side: the length of the escape at `text` (which starts with a backslash) that
// stands for a line break, or 0; `*literal` is set when it is a marked backslash followed by the
// letter, which reads as the backslash and the letter minus one mark.
size_t ass_break_escape(std::string_view text, bool* literal);

// The reader's side: a text line carrying kTextLineMark before a timing-shaped rest loses the mark.
std::string_view unmark_text_line(std::string_view line);

}  // namespace lintora::inline srt::subtitle
