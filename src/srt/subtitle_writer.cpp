// Subtitle writers. They read the list and build the whole file in memory.
#include "srt/subtitle_writer.h"

#include <cstdint>
#include <cstdio>

#include "core/report_format.h"
#include "srt/cue_text_guard.h"

namespace lintora::inline srt {

namespace {

// "01:02:03,456" (SRT) or "01:02:03.456" (WebVTT); hours keep growing past 99.
void append_clock(std::string& out, uint64_t t, char separator) { out += format_time_stamp(t, separator); }

// "1:02:03.45": hundredths cut, not rounded.
void append_ass_clock(std::string& out, uint64_t t) {
  char buf[48];
  // Hours are not wrapped, so t = 3723456 gives 1, 2, 3 and 456 / 10 = 45, printed as
  // "1:02:03.45"; n is the count of characters snprintf wrote.
  int n = std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu.%02llu", static_cast<unsigned long long>(t / 3'600'000),
                        static_cast<unsigned long long>(t % 3'600'000 / 60'000),
                        static_cast<unsigned long long>(t % 60'000 / 1000),
                        static_cast<unsigned long long>(t % 1000 / 10));
  out.append(buf, static_cast<size_t>(n));
}

void append_blocks(std::string& out, const std::vector<Subtitle>& subtitles, char separator) {
  uint64_t position = 0;
  for (const Subtitle& s : subtitles) {
    ++position;
    // A zero index falls back to the entry's position counted from 1 over all entries, so indices
    // 5 and 0 are written as 5 and 2.
    out += std::to_string(s.index != 0 ? uint64_t{s.index} : position);
    out += '\n';
    append_clock(out, s.start_ms, separator);
    out += " --> ";
    append_clock(out, s.end_ms, separator);
    out += '\n';
    // Only SRT uses a comma, so the separator also picks which cue-text writer handles the text.
    if (separator == ',') {
      subtitle::append_srt_cue_text(out, s.text);
    } else {
      subtitle::append_vtt_cue_text(out, s.text);
    }
    // The text line ends, and then a blank line closes the block, so the output ends with two line
    // feeds.
    out += "\n\n";
  }
}

// Used only to reserve capacity: 256 bytes plus each text's length and 48 bytes for its number and
// timing line; the string still grows if this falls short.
size_t estimate(const std::vector<Subtitle>& subtitles) {
  size_t size = 256;
  for (const Subtitle& s : subtitles) size += s.text.size() + 48;
  return size;
}

}  // namespace

std::string write_srt(const std::vector<Subtitle>& subtitles) {
  std::string out;
  out.reserve(estimate(subtitles));
  append_blocks(out, subtitles, ',');
  return out;
}

std::string write_vtt(const std::vector<Subtitle>& subtitles) {
  std::string out;
  out.reserve(estimate(subtitles));
  out += "WEBVTT\n\n";
  append_blocks(out, subtitles, '.');
  return out;
}

std::string write_ass(const std::vector<Subtitle>& subtitles, bool ssa) {
  std::string out;
  // The extra 512 bytes make room for the script header and the style lines.
  out.reserve(estimate(subtitles) + 512);
  out += "[Script Info]\n";
  out += "Title: Corrected Subtitle\n";
  out += ssa ? "ScriptType: v4.00\n" : "ScriptType: v4.00+\n";
  out += "WrapStyle: 0\n";
  out += "ScaledBorderAndShadow: yes\n";
  out += "\n";
  // SSA output has no styles section, yet its Dialogue lines still name the style Default.
  if (!ssa) {
    out += "[V4+ Styles]\n";
    out +=
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
        "MarginR, MarginV, Encoding\n";
    out += "Style: Default,微软雅黑,24,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1\n";
    out += "\n";
  }
  out += "[Events]\n";
  out += "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  for (const Subtitle& s : subtitles) {
    out += "Dialogue: 0,";
    append_ass_clock(out, s.start_ms);
    out += ',';
    append_ass_clock(out, s.end_ms);
    // Follows the Format line's order: style Default, empty Name, zero margins and an empty
    // Effect, then Text.
    out += ",Default,,0,0,0,,";
    subtitle::append_ass_cue_text(out, s.text);
    out += '\n';
  }
  return out;
}

std::string write_subtitles(const std::vector<Subtitle>& list, std::string_view format) {
  std::vector<Subtitle> copy;
  // The writers only see what without_control_texts returns; copy is declared first so it stays
  // alive while that reference is used.
  const std::vector<Subtitle>& subtitles = subtitle::without_control_texts(list, copy);
  // Labels match exactly and are case-sensitive, so "ass" or "vtt" is written as SRT.
  if (format == "ASS") return write_ass(subtitles, false);
  if (format == "SSA") return write_ass(subtitles, true);
  if (format == "VTT") return write_vtt(subtitles);
  return write_srt(subtitles);
}

}  // namespace lintora::inline srt
