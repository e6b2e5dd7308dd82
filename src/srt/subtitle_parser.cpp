// Format detection and dispatch to the readers.
#include "srt/subtitle_parser.h"

#include "encoding/decode_text.h"
#include "srt/subtitle_readers.h"
#include "srt/subtitle_text.h"

namespace lintora {

namespace {

using namespace subtitle;

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view s, std::string_view needle) { return s.find(needle) != std::string_view::npos; }

constexpr std::string_view kBom = "\xEF\xBB\xBF";  // U+FEFF

PlacedParse finish(ReadOutcome outcome, const char* format) {
  PlacedParse parsed;
  parsed.result.subtitles = std::move(outcome.subtitles);
  parsed.result.format = format;
  parsed.result.warning = std::move(outcome.warning);
  parsed.places = std::move(outcome.places);
  return parsed;
}

PlacedParse parse(std::string_view text, bool with_places) {
  std::string_view head = text;
  while (starts_with(head, kBom)) head.remove_prefix(kBom.size());
  head = trim_start(head);

  const std::vector<std::string_view> lines = split_lines(text);
  if (starts_with(head, "WEBVTT")) return finish(read_vtt(lines, with_places), "VTT");
  if (starts_with(head, "[Script Info]") || contains(text, "Dialogue:") || contains(text, "[V4+ Styles]") ||
      contains(text, "[V4 Styles]")) {
    bool ssa = false;
    ReadOutcome outcome = read_ass(lines, &ssa, with_places);
    return finish(std::move(outcome), ssa ? "SSA" : "ASS");
  }
  if (contains(text, "-->") || contains(text, "\xE2\x86\x92")) return finish(read_srt(lines, with_places), "SRT");
  const bool first_line_timed = !lines.empty() && is_timing_line(lines.front());
  return finish(read_txt(lines, with_places), first_line_timed ? "TXT(带时间戳)" : "TXT(纯文本)");
}

}  // namespace

ParseResult parse_subtitle_text(std::string_view text) { return parse(text, false).result; }

PlacedParse parse_subtitle_places(std::string_view text) { return parse(text, true); }

ParseResult parse_subtitle_bytes(std::string_view bytes) {
  DecodedText decoded = decode_text(bytes);
  ParseResult result = parse_subtitle_text(decoded.text);
  result.encoding = std::move(decoded.label);
  return result;
}

}  // namespace lintora
