// Cue texts written so that reading the file back gives the same cues.
#include "srt/cue_text_guard.h"

#include "srt/subtitle_text.h"

namespace lintora::inline srt::subtitle {

namespace {

std::string_view strip_marks(std::string_view line) {
  line = trim_start(line);
  while (line.starts_with(kTextLineMark)) line.remove_prefix(kTextLineMark.size());
  return line;
}

// Calls f(line) for each line of the text.
template <typename F>
void for_each_line(std::string_view text, F f) {
  for (;;) {
    const size_t lf = text.find('\n');
    f(text.substr(0, lf));
    if (lf == std::string_view::npos) return;
    text.remove_prefix(lf + 1);
  }
}

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n'; }

}  // namespace

bool has_controls(std::string_view text) {
  for (char c : text)
    if (is_control(c)) return true;
  return false;
}

std::string without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!is_control(c)) out += c;
  return out;
}

std::string escape_vtt_arrows(std::string_view text) {
  std::string out;
  for (size_t at = 0;;) {
    const size_t arrow = text.find("-->", at);
    out += text.substr(at, arrow == std::string_view::npos ? arrow : arrow - at);
    if (arrow == std::string_view::npos) return out;
    out += kVttArrowEscape;
    at = arrow + 3;
  }
}

std::string unescape_vtt_arrows(std::string text) {
  for (size_t at = 0; (at = text.find(kVttArrowEscape, at)) != std::string::npos; at += 3)
    text.replace(at, kVttArrowEscape.size(), "-->");
  return text;
}

void append_srt_cue_text(std::string& out, std::string_view text) {
  bool first = true;
  for_each_line(text, [&](std::string_view line) {
    if (!first) out += '\n';
    first = false;
    if (trim(line).empty() && !text.empty()) {
      out += ' ';
      return;
    }
    // a mark already there is doubled, so the reader's removal of one gives the text back
    if (is_timing_line(strip_marks(line))) out += kTextLineMark;
    out += line;
  });
}

void append_vtt_cue_text(std::string& out, std::string_view text) {
  bool first = true;
  for_each_line(text, [&](std::string_view line) {
    if (trim(line).empty()) return;
    if (!first) out += '\n';
    first = false;
    out += escape_vtt_arrows(line);
  });
}

void append_ass_cue_text(std::string& out, std::string_view text) {
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\n') {
      out += "\\N";
      continue;
    }
    out += c;
    if (c != '\\') continue;
    // "\N", "\n" and a backslash already followed by marks then the letter: one mark more, so the
    // reader's removal of one gives the text back
    std::string_view rest = text.substr(k + 1);
    while (rest.starts_with(kAssTextMark)) rest.remove_prefix(kAssTextMark.size());
    if (!rest.empty() && (rest.front() == 'N' || rest.front() == 'n')) out += kAssTextMark;
  }
}

size_t ass_break_escape(std::string_view text, bool* literal) {
  *literal = false;
  if (text.size() < 2 || text[0] != '\\') return 0;
  if (text[1] == 'N' || text[1] == 'n') return 2;
  std::string_view rest = text.substr(1);
  size_t marks = 0;
  while (rest.starts_with(kAssTextMark)) {
    rest.remove_prefix(kAssTextMark.size());
    ++marks;
  }
  if (marks == 0 || rest.empty() || (rest.front() != 'N' && rest.front() != 'n')) return 0;
  *literal = true;
  return 1 + kAssTextMark.size();  // the backslash and the one mark dropped
}

std::string_view unmark_text_line(std::string_view line) {
  const std::string_view t = trim_start(line);
  if (t.starts_with(kTextLineMark) && is_timing_line(strip_marks(t))) return t.substr(kTextLineMark.size());
  return line;
}

}  // namespace lintora::inline srt::subtitle
