// Subtitle writers: the SRT, WebVTT, ASS and SSA shapes and the choice by format label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "srt/subtitle_parser.h"
#include "srt/subtitle_writer.h"

namespace lintora {
namespace {

const std::vector<Subtitle> kOne = {{7, 1000, 3500, "第一行\n第二行"}};

const char* kAssHeader =
    "[Script Info]\nTitle: Corrected Subtitle\nScriptType: v4.00+\nWrapStyle: 0\nScaledBorderAndShadow: yes\n\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
    "MarginV, Encoding\n"
    "Style: Default,微软雅黑,24,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

const char* kSsaHeader =
    "[Script Info]\nTitle: Corrected Subtitle\nScriptType: v4.00\nWrapStyle: 0\nScaledBorderAndShadow: yes\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

struct Case {
  const char* name;
  std::vector<Subtitle> subtitles;
  std::string format;
  std::string expected;
};

TEST(SubtitleWrite, ShapesByFormat) {
  const std::string srt_one = "7\n00:00:01,000 --> 00:00:03,500\n第一行\n第二行\n\n";
  const Case cases[] = {
      {"srt", kOne, "SRT", srt_one},
      {"text imports are written as SRT", kOne, "TXT(纯文本)", srt_one},
      {"timed text too", kOne, "TXT(带时间戳)", srt_one},
      // the comparison is case-sensitive: lower case goes to SRT
      {"lower-case vtt", kOne, "vtt", srt_one},
      {"empty label", kOne, "", srt_one},
      {"plain text without times", {{1, 0, 0, "甲"}}, "TXT(纯文本)", "1\n00:00:00,000 --> 00:00:00,000\n甲\n\n"},
      {"index 0 is the position", {{4, 0, 1, "a"}, {5, 0, 1, "b"}, {0, 0, 1, "c"}}, "SRT",
       "4\n00:00:00,000 --> 00:00:00,001\na\n\n5\n00:00:00,000 --> 00:00:00,001\nb\n\n"
       "3\n00:00:00,000 --> 00:00:00,001\nc\n\n"},
      {"hours are not wrapped", {{1, 3723456, 360000000, "x"}}, "SRT", "1\n01:02:03,456 --> 100:00:00,000\nx\n\n"},
      {"vtt", kOne, "VTT", "WEBVTT\n\n7\n00:00:01.000 --> 00:00:03.500\n第一行\n第二行\n\n"},
      {"ass", kOne, "ASS", std::string(kAssHeader) + "Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,第一行\\N第二行\n"},
      {"ssa", kOne, "SSA", std::string(kSsaHeader) + "Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,第一行\\N第二行\n"},
      // hundredths are cut, not rounded; hours have no padding
      {"ass times", {{1, 1999, 3723456, "a"}}, "ASS", std::string(kAssHeader) + "Dialogue: 0,0:00:01.99,1:02:03.45,Default,,0,0,0,,a\n"},
      {"srt 1999", {{1, 1999, 2000, "a"}}, "SRT", "1\n00:00:01,999 --> 00:00:02,000\na\n\n"},
      // nothing in the text is escaped
      {"text passes through", {{1, 0, 1, "{\\i1}a,b<i>c</i>\\"}}, "ASS",
       std::string(kAssHeader) + "Dialogue: 0,0:00:00.00,0:00:00.00,Default,,0,0,0,,{\\i1}a,b<i>c</i>\\\n"},
      {"empty srt", {}, "SRT", ""},
      {"empty vtt", {}, "VTT", "WEBVTT\n\n"},
      {"empty ass", {}, "ASS", kAssHeader},
      {"empty ssa", {}, "SSA", kSsaHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_subtitles(c.subtitles, c.format), c.expected);
  }
}

TEST(SubtitleWrite, ReadsBackAsWritten) {
  const std::vector<Subtitle> subs = {{3, 1000, 2500, "你好\n世界"}, {9, 3000, 4000, "{\\b1}粗体"}};
  for (const char* format : {"SRT", "VTT", "ASS", "SSA"}) {
    SCOPED_TRACE(format);
    const ParseResult back = parse_subtitle_text(write_subtitles(subs, format));
    EXPECT_EQ(back.format, format);
    ASSERT_EQ(back.subtitles.size(), subs.size());
    for (size_t k = 0; k < subs.size(); ++k) {
      EXPECT_EQ(back.subtitles[k].text, subs[k].text);
      EXPECT_EQ(back.subtitles[k].start_ms, subs[k].start_ms);
      EXPECT_EQ(back.subtitles[k].end_ms, subs[k].end_ms);
      // only SRT keeps the numbers
      EXPECT_EQ(back.subtitles[k].index, std::string(format) == "SRT" ? subs[k].index : k + 1);
    }
  }
}

// Texts that used to end a cue early or add cues on reading back; every writer's output must
// read back as the same cues. WebVTT cannot hold a blank line inside a cue: it is left out.
TEST(SubtitleWrite, HostileTextsStayOneCue) {
  const std::vector<std::string> texts = {
      "上\n\n下",
      "上\n\n\n下",
      "\n开头空行",
      "2\n00:00:05,000 --> 00:00:06,000\n假条目",
      "00:00:01,000 --> 00:00:02,000",
      "1:02 说",
      "\xE2\x81\xA0" "00:00:01,000 --> 00:00:02,000",  // already marked
      "\xE2\x81\xA0\xE2\x81\xA0" "1:02",
      "Dialogue: 0,0:00:01.00,0:00:02.00,,,,,,,x\n[Script Info]",
      "WEBVTT\nNOTE 注释\na --> b",
      "7\n\n8\n00:00:09,000 --> 00:00:10,000",
      "Ev\\nts",                                // ASS reads a literal "\n" as a line break
      "C:\\New\\name \\N",
      "\\{}N already marked, \\{}{}n twice",
      "ends in a backslash\\",
      "",
  };
  std::vector<Subtitle> subs;
  uint64_t t = 0;
  for (const std::string& text : texts) {
    subs.push_back({static_cast<uint32_t>(subs.size() + 1), t, t + 500, text});
    t += 1000;
  }
  subs.push_back({static_cast<uint32_t>(subs.size() + 1), t, t + 500, "末尾"});
  for (const char* format : {"SRT", "VTT", "ASS", "SSA"}) {
    SCOPED_TRACE(format);
    const std::string written = write_subtitles(subs, format);
    const ParseResult back = parse_subtitle_text(written);
    EXPECT_EQ(back.format, format);
    EXPECT_FALSE(back.warning.has_value()) << *back.warning;
    std::vector<std::string> expected;
    for (const Subtitle& s : subs) {
      std::string text = s.text;
      if (std::string(format) == "VTT") {
        for (size_t at; (at = text.find("\n\n")) != std::string::npos;) text.erase(at, 1);
        if (!text.empty() && text.front() == '\n') text.erase(0, 1);
        if (text.empty()) continue;  // a WebVTT cue needs a text line
      }
      if (std::string(format) != "SRT" && std::string(format) != "VTT" && text.empty()) continue;  // nor an ASS line
      expected.push_back(text);
    }
    std::vector<std::string> got;
    for (const Subtitle& s : back.subtitles) got.push_back(s.text);
    EXPECT_EQ(got, expected) << written;
  }
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// Control characters other than tab and line feed never reach a written file, in any format and
// by either way of writing; the file reads back as text with the same cues.
TEST(SubtitleWrite, ControlCharactersNeverReachTheFile) {
  const std::string dirty = std::string("甲\0乙", 7) + "\x1B[31m丙\r\x07丁\t戊\n己\x1F";
  const std::string clean = "甲乙[31m丙丁\t戊\n己";
  for (const char* format : {"SRT", "VTT", "ASS", "SSA"}) {
    SCOPED_TRACE(format);
    const std::string out = write_subtitles({{1, 1000, 2000, dirty}}, format);
    for (char c : out) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_FALSE(b < 0x20 && c != '\t' && c != '\n') << "byte " << int(b);
    }
    const ParseResult back = parse_subtitle_bytes(out);
    ASSERT_EQ(back.subtitles.size(), 1u);
    EXPECT_EQ(back.subtitles[0].text, clean);
  }
}

// "-->" inside WebVTT cue text would make the line a timing line; it is written as "--&gt;".
TEST(SubtitleWrite, ArrowInsideAWebVttCueIsEscaped) {
  const std::string out = write_subtitles({{1, 1000, 2000, "甲 --> 乙-->\n-->丙"}, {2, 3000, 4000, "丁"}}, "VTT");
  EXPECT_EQ(out, "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\n甲 --&gt; 乙--&gt;\n--&gt;丙\n\n"
                 "2\n00:00:03.000 --> 00:00:04.000\n丁\n\n");
  const ParseResult back = parse_subtitle_bytes(out);
  ASSERT_EQ(back.subtitles.size(), 2u);
  EXPECT_EQ(back.subtitles[0].text, "甲 --> 乙-->\n-->丙") << "read back as written";
  EXPECT_EQ(back.subtitles[1].text, "丁");
  // SRT keeps the arrow: its reader tells text from timing lines by shape
  EXPECT_NE(write_subtitles({{1, 1000, 2000, "甲 --> 乙"}}, "SRT").find("甲 --> 乙"), std::string::npos);
}

}  // namespace
}  // namespace lintora
