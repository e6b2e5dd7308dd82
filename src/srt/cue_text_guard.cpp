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

}  // namespace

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
    out += line;
  });
}

std::string_view unmark_text_line(std::string_view line) {
  const std::string_view t = trim_start(line);
  if (t.starts_with(kTextLineMark) && is_timing_line(strip_marks(t))) return t.substr(kTextLineMark.size());
  return line;
}

}  // namespace lintora::inline srt::subtitle
