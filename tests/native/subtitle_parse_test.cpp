// Subtitle reading: format detection, each format's reader, warnings, times and timing lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "srt/subtitle_parser.h"
#include "srt/subtitle_text.h"
#include "srt/subtitle_writer.h"

namespace lintora {
namespace {

// "index start end text" per entry, entries separated by " | ".
std::string describe(const std::vector<Subtitle>& subtitles) {
  std::string out;
  for (const Subtitle& s : subtitles) {
    if (!out.empty()) out += " | ";
    out += std::to_string(s.index) + " " + std::to_string(s.start_ms) + " " + std::to_string(s.end_ms) + " " + s.text;
  }
  return out;
}

struct Case {
  const char* name;
  std::string input;
  std::string format;
  std::string entries;
  std::string warning;  // empty: none
};

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseResult r = parse_subtitle_text(c.input);
    EXPECT_EQ(r.format, c.format);
    EXPECT_EQ(describe(r.subtitles), c.entries);
    EXPECT_EQ(r.warning.value_or(""), c.warning);
  }
}

TEST(SubtitleParse, Srt) {
  run({
      {"basic", "1\n00:00:01,000 --> 00:00:02,500\n你好\n世界\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n", "SRT",
       "1 1000 2500 你好\n世界 | 2 3000 4000 B", ""},
      {"lines are trimmed", "  1  \n 00:00:01,000 --> 00:00:02,000 \n\u3000 甲 \t\n", "SRT", "1 1000 2000 甲", ""},
      // end at or before the start becomes start + 1000
      {"end before start", "3\n00:00:05,000 --> 00:00:04,000\n文字\n", "SRT", "3 5000 6000 文字", ""},
      {"SrtNoLineNumbers", "00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n\n0:05 --> 0:06\nC",
       "SRT", "1 1000 2000 A | 2 3000 4000 B | 3 5000 6000 C", ""},
      // a timing line inside the text starts the next block; the next index line stays in the text
      {"SrtMissingBlankLine", "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB", "SRT",
       "1 1000 2000 A\n2 | 2 3000 4000 B", ""},
      {"entry without text", "5\n00:00:01,000 --> 00:00:02,000\n\n6\n00:00:03,000 --> 00:00:04,000\nB", "SRT",
       "5 1000 2000  | 6 3000 4000 B", ""},
      // only the first bad line is named; each text line of the broken block uses up a number
      {"broken timing line",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:05 -> xx\nB\nC\n\n7\n00:00:08,000 --> 00:00:09,000\nD\n", "SRT",
       "1 1000 2000 A | 7 8000 9000 D", "第 6 行格式无法识别，已跳过"},
      {"prose before the first block", "第一句\n00:00:01,000 --> 00:00:02,000\n好", "SRT", "2 1000 2000 好",
       "第 1 行格式无法识别，已跳过"},
      // the empty line after an index line is tried as the timing line
      {"index then empty line", "1\n\n00:00:01,000 --> 00:00:02,000\nA\n", "SRT", "2 1000 2000 A",
       "第 2 行格式无法识别，已跳过"},
      {"arrow without -->", "00:00:01.000 → 00:00:04.000\n你好", "SRT", "1 1000 4000 你好", ""},
      // a timed text line with "-->" goes to the SRT reader, which drops the rest text
      {"timed text with arrows", "00:00:01 --> 00:00:02 第一句\n00:00:03 --> 00:00:05\n", "SRT",
       "1 1000 2000  | 2 3000 5000 ", ""},
      {"24 hours is the limit", "1\n00:00:01,000 --> 24:00:00,000\nA\n", "SRT", "1 1000 86400000 A", ""},
      {"past 24 hours", "1\n00:00:01,000 --> 24:00:00,001\nA\n", "SRT", "", "第 2 行格式无法识别，已跳过"},
      {"joined arrow is one token", "1\n00:00:01,000-->00:00:04,000\nA\n", "SRT", "", "第 2 行格式无法识别，已跳过"},
      // an index too large for 32 bits keeps the running number
      {"huge index", "99999999999\n00:00:01,000 --> 00:00:02,000\nA\n", "SRT", "1 1000 2000 A", ""},
      {"index at the end", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2", "SRT", "1 1000 2000 A", ""},
      {"lone carriage return stays in the line", "1\n00:00:01,000 --> 00:00:02,000\nA\rB\r\n", "SRT",
       "1 1000 2000 A\rB", ""},
  });
}

TEST(SubtitleParse, WebVtt) {
  run({
      {"style and note blocks",
       "WEBVTT - title\n\nNOTE a note\nspread over lines\n\nSTYLE\n::cue(.a) {\n  color: red;\n}\n"
       "00:00:01.000 --> 00:00:02.000\nA\n\ncue-2\n00:00:03.000 --> 00:00:04.000\nB\n",
       "VTT", "1 1000 2000 A | 2 3000 4000 B", ""},
      {"cue settings and two lines", "WEBVTT\n\n00:01.000 --> 00:04.000 align:start\n 第一行 \n第二行\n", "VTT",
       "1 1000 4000 第一行\n第二行", ""},
      {"end before start", "WEBVTT\n\n00:05.000 --> 00:04.000\nA\n", "VTT", "1 5000 6000 A", ""},
      // a cue without text uses no number
      {"empty cue", "WEBVTT\n\n00:01.000 --> 00:02.000\n\n00:03.000 --> 00:04.000\nB\n", "VTT", "1 3000 4000 B", ""},
      {"note between cues", "WEBVTT\n\nNOTE\n00:01.000 --> 00:02.000\nX\n\n00:03.000 --> 00:04.000\nB\n", "VTT",
       "1 3000 4000 B", ""},
      {"unreadable timing line", "WEBVTT\n\n00:01.000 --> later\nA\n\n00:03.000 --> 00:04.000\nB\n", "VTT",
       "1 3000 4000 B", ""},
      {"header only", "WEBVTT\n\n", "VTT", "", "未能解析出任何字幕条目"},
      {"marks and spaces before the signature", "\uFEFF\uFEFF \u3000WEBVTT\n\n00:01.000 --> 00:02.000\n<i>A</i>\n",
       "VTT", "1 1000 2000 <i>A</i>", ""},
  });
}

const std::string kAssFormat = "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

TEST(SubtitleParse, AssAndSsa) {
  const std::string dialogue = "Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,{\\i1}你好,世界\\N第二行\n";
  run({
      {"override block and comma kept", "[Script Info]\nTitle: x\n\n[Events]\n" + kAssFormat + dialogue, "ASS",
       "1 1000 3500 {\\i1}你好,世界\n第二行", ""},
      {"script type v4.00 is SSA", "[Script Info]\nScriptType: v4.00\n\n[Events]\n" + kAssFormat + dialogue, "SSA",
       "1 1000 3500 {\\i1}你好,世界\n第二行", ""},
      {"script type v4.00+ is ASS", "[Script Info]\nScriptType: v4.00+\n\n[Events]\n" + kAssFormat + dialogue, "ASS",
       "1 1000 3500 {\\i1}你好,世界\n第二行", ""},
      {"no format line", "[Script Info]\n\n[Events]\n" + dialogue, "ASS", "", "未能解析出任何字幕条目"},
      // Comment lines, lower-case dialogue and dialogue outside [Events] are ignored
      {"other lines ignored",
       "[Script Info]\nDialogue: 0,0:00:09.00,0:00:10.00,Default,,0,0,0,,outside\n[events]\n" + kAssFormat +
           "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,c\ndialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,d\n"
           "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,D\n",
       "ASS", "1 1000 2000 D", ""},
      // an empty text uses no number; a missing end gives start + 1000; unreadable start gives 0
      {"empty text and odd times",
       "[Events]\n" + kAssFormat + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,\n"
           "Dialogue: 0,0:00:01.5,bad,Default,,0,0,0,,A\nDialogue: 0,x,0:00:02.00,Default,,0,0,0,, B \\n C\n"
           "Dialogue: 0,0:00:01.500,0:00:01.00\n",
       "ASS", "1 1050 2050 A | 2 0 2000 B \n C", ""},
      {"fraction counts hundredths", "[Events]\n" + kAssFormat + "Dialogue: 0,0:00:01.500,9:00:00.00,,,,,,,T\n",
       "ASS", "1 6000 32400000 T", ""},
      {"past 24 hours", "[Events]\n" + kAssFormat + "Dialogue: 0,24:00:00.01,0:00:02.00,,,,,,,T\n", "ASS",
       "1 0 2000 T", ""},
      // fields are found by name, in any order and case
      {"reordered format", "[Events]\nformat: TEXT, end, Start\nDialogue:  a b ,0:00:02.00, 0:00:01.00\n", "ASS",
       "1 1000 2000 a b", ""},
      {"Dialogue anywhere means ASS", "some text\nDialogue: x\n", "ASS", "", "未能解析出任何字幕条目"},
      {"V4 Styles section", "[V4 Styles]\n[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,A\n",
       "ASS", "1 1000 2000 A", ""},
  });
}

TEST(SubtitleParse, Text) {
  run({
      {"timed without arrows", "00:00:01 - 00:00:02 第一句\n00:00:03 - 00:00:05\n第二句\n第三句\n\n其他\n",
       "TXT(带时间戳)", "1 1000 2000 第一句 | 2 3000 5000 第二句\n第三句", ""},
      // with rest text the following lines are not part of the entry
      {"rest text wins", "0:01 - 0:02 A\nB\n0:03 0:04\n", "TXT(带时间戳)", "1 1000 2000 A | 2 3000 4000 ", ""},
      {"prose", "第一行\n\n 第二行 \n第三行", "TXT(纯文本)", "1 0 0 第一行 | 2 0 0 第二行 | 3 0 0 第三行", ""},
      {"empty", "", "TXT(纯文本)", "", "文本为空"},
      {"blank lines only", "\n \u3000\n\r\n", "TXT(纯文本)", "", "文本为空"},
      // the label looks at the first line only; the reader looks at all lines
      {"timed after a title", "标题\n0:01 - 0:02 A\n", "TXT(纯文本)", "1 1000 2000 A", ""},
      {"bracketed times are not timing lines", "[00:01.00] 甲\n12 乙\n", "TXT(纯文本)", "1 0 0 [00:01.00] 甲 | 2 0 0 12 乙",
       ""},
      // passes the timing-line test but has only one time: skipped
      {"single time", "0:01 只有开始\n0:02 - 0:03 B\n", "TXT(带时间戳)", "1 2000 3000 B", ""},
  });
}

TEST(SubtitleParse, BytesCarryTheEncoding) {
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\n你好\n";
  std::string crlf;
  for (char c : srt) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const ParseResult plain = parse_subtitle_bytes(srt);
  const ParseResult bom = parse_subtitle_bytes("\xEF\xBB\xBF" + crlf);
  EXPECT_EQ(bom.subtitles, plain.subtitles);
  EXPECT_EQ(bom.format, "SRT");
  EXPECT_EQ(plain.encoding, "UTF-8");
  EXPECT_EQ(bom.encoding, "UTF-8 (BOM)");
}

TEST(SubtitleText, ParseTime) {
  struct TimeCase {
    const char* input;
    std::optional<uint64_t> ms;
  };
  const TimeCase cases[] = {
      {"00:01:02,500", 62500},
      {"1:02", 62000},
      {"62", 62000},
      {"24:00:00,000", 86400000},
      {"24:00:00,001", std::nullopt},
      {"01:02:03.4", 3723400},
      {"0:00:01.5", 1500},
      {"0:00:01.05", 1050},
      {"0:00:01.123456", 1123},
      {"0:00:01.", 1000},
      {"0:00:01.1a", std::nullopt},
      {" 0 : 01 : 02 , 5 ", 62500},
      {"+1:+02", 62000},
      {"90:00", 5400000},     // minutes may pass 59
      {"0:0:0:1:00", 60000},
      {"1:0:0:0", std::nullopt},  // a fourth part weighs 216000 s
      {"", std::nullopt},
      {"::5", std::nullopt},
      {"-1", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"align:start", std::nullopt},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(subtitle::parse_time(c.input), c.ms);
  }
}

TEST(SubtitleText, TimingLines) {
  struct LineCase {
    const char* line;
    bool timing_line;  // is_timing_line
    bool parsed;       // parse_timing_line gives a range
    std::string rest;
  };
  const LineCase cases[] = {
      {"00:00:01,000 --> 00:00:04,000", true, true, ""},
      {"00:00:01.000 → 00:00:04.000", true, true, ""},
      {"0:01 - 0:04 你好", true, true, "你好"},
      {"00:01.000 --> 00:04.000 align:start line:0", true, true, "align:start line:0"},
      {"00:00:01,000-->00:00:04,000", true, false, ""},
      {"00:00:01-00:00:02", true, false, ""},
      {"1:02 单独的时间", true, false, ""},
      {"[00:01.00] 文字", false, false, ""},
      {"12 34", false, true, ""},  // bare numbers are times but not a timing line
      {"", false, false, ""},
      {"  \t", false, false, ""},
      {"0:01 0:02 0:03 x", true, true, "x"},
      {"\u3000\u00a000:00:01,000 --> 00:00:02,000\u3000", true, true, ""},  // wide spaces before the time
      {"+1:02 --> +1:03", true, true, ""},
      {"a1:02 --> 1:03", false, false, ""},  // the first part is not a number
      {"：1:02 --> 1:03", false, false, ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(subtitle::is_timing_line(c.line), c.timing_line);
    std::string rest;
    EXPECT_EQ(subtitle::parse_timing_line(c.line, &rest).has_value(), c.parsed);
    if (c.parsed) {
      EXPECT_EQ(rest, c.rest);
    }
  }
}

TEST(SubtitleText, TrimTakesUnicodeWhiteSpace) {
  struct TrimCase {
    const char* input;
    const char* trimmed;
  };
  const TrimCase cases[] = {
      {" \t\r甲 乙\v\f ", "甲 乙"},
      {"\u3000\u00a0\u0085甲\u2000\u200a\u2028\u2029\u202f\u205f\u1680\u3000", "甲"},
      {"\u200b甲\ufeff", "\u200b甲\ufeff"},  // zero-width space and U+FEFF are not white space
      {"\u3001甲\u2060", "\u3001甲\u2060"},  // neighbours of the white-space characters
      {"\u3000", ""},
      {"甲\xe3\x80", "甲\xe3\x80"},  // a cut character at the end stays
      {"\x80 甲", "\x80 甲"},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(subtitle::trim(c.input), c.trimmed);
  }
}

TEST(SubtitleText, SplitLines) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(subtitle::split_lines(""), V{});
  EXPECT_EQ(subtitle::split_lines("a\n"), V{"a"});
  EXPECT_EQ(subtitle::split_lines("\n"), V{""});
  EXPECT_EQ(subtitle::split_lines("a\r\n\r\nb\r"), (V{"a", "", "b\r"}));
  EXPECT_EQ(subtitle::split_lines("a\rb"), V{"a\rb"});
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// The ASS words inside a cue's text do not make a file ASS; only a line that begins with them
// before any time-range line does.
TEST(SubtitleParse, FormatByStructure) {
  run({
      {"Dialogue: inside a cue", "1\n00:00:01,000 --> 00:00:02,000\n他说 Dialogue: 你好\n", "SRT",
       "1 1000 2000 他说 Dialogue: 你好", ""},
      {"cue lines beginning with the words", "1\n00:00:01,000 --> 00:00:02,000\nDialogue: a\n[V4+ Styles]\n[Script Info]\n",
       "SRT", "1 1000 2000 Dialogue: a\n[V4+ Styles]\n[Script Info]", ""},
      {"indented header after a BOM", "\xEF\xBB\xBF  [Script Info]\n[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,A\n",
       "ASS", "1 1000 2000 A", ""},
      {"words mid-line in text", "前言 [V4 Styles] 之类\n第二行\n", "TXT(纯文本)", "1 0 0 前言 [V4 Styles] 之类 | 2 0 0 第二行", ""},
  });
}

// The program's own SRT export of such a text reads back as the same SRT.
TEST(SubtitleParse, OwnExportWithAssWordsStaysSrt) {
  const std::vector<Subtitle> subs = {{1, 1000, 2000, "Dialogue: 0,0:00:01.00,0:00:02.00,,,,,,,x"},
                                      {2, 3000, 4000, "[Script Info]\n[V4+ Styles]"}};
  const ParseResult back = parse_subtitle_text(write_srt(subs));
  EXPECT_EQ(back.format, "SRT");
  EXPECT_EQ(describe(back.subtitles), describe(subs));
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// A UTF-8 SRT cut one byte short keeps its cues; the decoding warning comes first in the one warning.
TEST(SubtitleParse, CutUtf8KeepsItsCues) {
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\n你好\n\n2\n00:00:03,000 --> 00:00:04,000\n世界";
  const ParseResult r = parse_subtitle_bytes(srt.substr(0, srt.size() - 1));
  EXPECT_EQ(r.encoding, "UTF-8 (含无法识别字符)");
  EXPECT_EQ(describe(r.subtitles), "1 1000 2000 你好 | 2 3000 4000 世\xEF\xBF\xBD");
  EXPECT_EQ(r.warning.value_or(""), "第 7 行起有无法识别的字符，已替换为 \xEF\xBF\xBD");
  const ParseResult both = parse_subtitle_bytes("坏行\n" + srt.substr(0, srt.size() - 1));
  EXPECT_EQ(both.warning.value_or(""), "第 8 行起有无法识别的字符，已替换为 \xEF\xBF\xBD；第 1 行格式无法识别，已跳过");
}

}  // namespace
}  // namespace lintora
