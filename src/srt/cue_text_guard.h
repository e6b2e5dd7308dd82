// Keeping a cue's text one cue when it is written: blank lines and lines shaped like timing lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lintora::inline srt::subtitle {

// Marks a text line that would read as a timing line: U+2060 WORD JOINER, invisible when shown.
inline constexpr std::string_view kTextLineMark = "\xE2\x81\xA0";

// The text without C0 control characters other than tab and line feed: a NUL or an escape
// written into a subtitle makes the file unreadable (the program itself would take it for binary).
std::string without_controls(std::string_view text);
bool has_controls(std::string_view text);

// The list with every text passed through without_controls; `copy` holds it when a text had to
// change, else the list itself is returned.
template <class Cue>
const std::vector<Cue>& without_control_texts(const std::vector<Cue>& cues, std::vector<Cue>& copy) {
  bool any = false;
  for (const Cue& c : cues) any = any || has_controls(c.text);
  if (!any) return cues;
  copy = cues;
  for (Cue& c : copy) c.text = without_controls(c.text);
  return copy;
}

// Appends a cue's text for SubRip: a blank line becomes a line holding one space, and a line that
// reads as a timing line gets kTextLineMark in front.
void append_srt_cue_text(std::string& out, std::string_view text);

// Appends a cue's text for WebVTT, where a blank line ends the cue: blank lines are left out and
// the lines around them stay on their own lines; "-->", which cue text may not hold, is written
// "--&gt;".
void append_vtt_cue_text(std::string& out, std::string_view text);

// WebVTT's escape of the arrow inside cue text, both ways: "-->" written as "--&gt;" and read back.
inline constexpr std::string_view kVttArrowEscape = "--&gt;";
std::string escape_vtt_arrows(std::string_view text);
std::string unescape_vtt_arrows(std::string text);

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
