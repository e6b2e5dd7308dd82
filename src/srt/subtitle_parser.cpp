// Format detection and dispatch to the readers.
#include "srt/subtitle_parser.h"

#include "encoding/decode_text.h"
#include "srt/subtitle_readers.h"
#include "srt/subtitle_text.h"

namespace lintora::inline srt {

namespace {

using namespace subtitle;

// Plain substring search, used both on single lines and on the whole text.
bool contains(std::string_view s, std::string_view needle) { return s.find(needle) != std::string_view::npos; }

constexpr std::string_view kBom = "\xEF\xBB\xBF";  // U+FEFF

// Moves the reader's entries, warning and places into the result and sets the format label;
// `encoding` stays empty here and is filled by the byte entry points.
PlacedParse finish(ReadOutcome outcome, const char* format) {
  PlacedParse parsed;
  parsed.result.subtitles = std::move(outcome.subtitles);
  parsed.result.format = format;
  parsed.result.warning = std::move(outcome.warning);
  parsed.places = std::move(outcome.places);
  return parsed;
}

// ASS/SSA is decided by structure: the first line that begins with a section header or
// "Dialogue:" wins, unless a time-range line came first (then those words are some cue's text).
bool looks_like_ass(const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines) {
    while (line.starts_with(kBom)) line.remove_prefix(kBom.size());
    line = trim_start(line);
    for (std::string_view marker : {"[Script Info]", "[V4+ Styles]", "[V4 Styles]", "Dialogue:"})
      if (line.starts_with(marker)) return true;
    // Either arrow form ("-->" or U+2192) ends the search with false, so a later "Dialogue:" or
    // section header is treated as cue text.
    if (contains(line, "-->") || contains(line, "\xE2\x86\x92")) return false;
  }
  return false;
}

// Checks run in a fixed order: a WEBVTT header, then ASS/SSA structure, then any arrow anywhere in
// the text (SRT), and plain text last.
PlacedParse parse(std::string_view text, bool with_places) {
  std::string_view head = text;
  while (head.starts_with(kBom)) head.remove_prefix(kBom.size());
  head = trim_start(head);

  // Lines come from the full text, byte-order marks included; the trimmed `head` only serves the
  // WEBVTT check.
  const std::vector<std::string_view> lines = split_lines(text);
  if (head.starts_with("WEBVTT")) return finish(read_vtt(lines, with_places), "VTT");
  if (looks_like_ass(lines)) {
    bool ssa = false;
    ReadOutcome outcome = read_ass(lines, &ssa, with_places);
    return finish(std::move(outcome), ssa ? "SSA" : "ASS");
  }
  if (contains(text, "-->") || contains(text, "\xE2\x86\x92")) return finish(read_srt(lines, with_places), "SRT");
  // Only the first line picks the label: "00:01 hello" as the first line gives "TXT(带时间戳)"; the
  // reader is the same either way.
  const bool first_line_timed = !lines.empty() && is_timing_line(lines.front());
  return finish(read_txt(lines, with_places), first_line_timed ? "TXT(带时间戳)" : "TXT(纯文本)");
}

}  // namespace

ParseResult parse_subtitle_text(std::string_view text) { return parse(text, false).result; }

PlacedParse parse_subtitle_places(std::string_view text) { return parse(text, true); }

namespace {

ParseResult parse_decoded(DecodedText decoded) {
  ParseResult result = parse_subtitle_text(decoded.text);
  result.encoding = std::move(decoded.label);
  // one warning text: the decoding's first, then the reader's
  if (!decoded.warning.empty())
    result.warning = result.warning ? decoded.warning + "；" + *result.warning : decoded.warning;
  return result;
}

}  // namespace

ParseResult parse_subtitle_bytes(std::string_view bytes) { return parse_decoded(decode_text(bytes)); }

ParseResult parse_subtitle_bytes_moved(std::string bytes) { return parse_decoded(decode_text_moved(std::move(bytes))); }

}  // namespace lintora::inline srt
