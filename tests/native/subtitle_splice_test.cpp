// Splice export: the imported file's own bytes with only the changed texts replaced, over every
// format, encoding and line-end style; the messages for a changed original and the four-byte case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/encode_text.h"
#include "srt/subtitle_parser.h"
#include "srt/subtitle_splice.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

// A replaced text: the record text, how it must appear in the file ("\n" is a line end of the
// file there), and the text read back when it differs from `text`.
struct Correction {
  size_t entry;  // 0-based
  std::string text;
  std::string raw;
  std::string reread;
  bool adds_or_removes_lines = false;
};

// A file in UTF-8 with LF line ends; "{1}", "{2}", ... mark where each entry's text is written.
struct FormatCase {
  const char* name;
  const char* label;
  std::string tmpl;
  std::vector<std::string> raws;
  std::vector<Correction> corrections;
};

const std::vector<FormatCase>& format_cases() {
  static const std::vector<FormatCase> cases = {
      {"srt", "SRT",
       "1\n00:00:01,000 --> 00:00:02,500\n{1}\n\n"
       "2\n00:00:03,000 --> 00:00:04,000  \n{2}\t\n\n"
       "3\n00:00:05,000 --> 00:00:06,000\n{3}\n\n"
       "4\n00:00:07,000 --> 00:00:08,000\n{4}\n"
       "5\n00:00:09,000 --> 00:00:10,000\n{5}\n",
       {"一行", "  你好，世界  \n第二行", "<i>斜体</i>😀", "", "最后"},
       {
           {0, "改成\n两行", "改成\n两行", "", true},
           // only the second line changes: the first keeps its spaces
           {1, "你好，世界\n第三行", "  你好，世界  \n第三行", ""},
           // an entry without text gets it on the line after its timing line
           {3, "补上", "补上\n", "", true},
       }},
      {"vtt", "VTT",
       "WEBVTT - 标题\n\nSTYLE\n::cue(.yellow) {\n  color: yellow;\n}\n\n"
       "NOTE 注释\n第二行注释\n\nREGION\nid:fred width:40%\n\n"
       "cue-1\n00:00:01.000 --> 00:00:02.500 align:start position:10%\n{1}\n\n"
       "00:00:03.000 --> 00:00:04.000\n{2}\n\nNOTE 中间的注释\n\n"
       "cue-3\n00:00:05.000 --> 00:00:06.000 line:0\n{3}\n",
       {"<v 张三>你好", "第一行\n  第二行", "<c.yellow>黄色</c>"},
       {
           {0, "<v 张三>您好", "<v 张三>您好", ""},
           {1, "第一行\n第二行\n第三行", "第一行\n  第二行\n第三行", "", true},
       }},
      {"ass", "ASS",
       "[Script Info]\n; 注释行\nTitle: 测试\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n"
       "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
       "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
       "MarginL, MarginR, MarginV, Encoding\n"
       "Style: Default,微软雅黑,60,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1\n"
       "Style: 旁白,黑体,48,&H0000FFFF,&H000000FF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,2,2,8,20,20,30,134\n\n"
       "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
       "Comment: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,这是注释行\n"
       "Dialogue: 0,0:00:01.00,0:00:02.50,Default,张三,0,0,0,,{1}\n"
       "Dialogue: 1,0:00:03.00,0:00:04.00,旁白,李四,10,10,20,Banner;5,{2}\n"
       "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0000,0000,0000,, {3}  \n"
       "Dialogue: 0,0:00:07.00,0:00:08.00,Default,,0,0,0,,{4}\n",
       {"{\\i1}你好,世界\\N第二行", "第一句\\n软换行", "尾部有空格", "一\\N二\\N三"},
       {
           {0, "{\\i1}您好,世界\n第二行", "{\\i1}您好,世界\\N第二行", ""},
           // the unchanged soft break stays soft, a new one is hard
           {1, "第一句\n第二句\n第三句", "第一句\\n第二句\\N第三句", "", true},
           {2, "结尾", "结尾", ""},
           {3, "一\n三", "一\\N三", "", true},
       }},
      {"ssa", "SSA",
       "[Script Info]\nScriptType: v4.00\n\n[V4 Styles]\nFormat: Name, Fontname, Fontsize\nStyle: Default,宋体,20\n\n"
       "[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
       "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,王五,0000,0000,0000,,{1}\n"
       "Dialogue: Marked=0,0:00:03.00,0:00:04.00,Default,,0000,0000,0000,,{2}\n",
       {"第一句", "第二句,带逗号"},
       {{0, "路径C:\\new\\N", "路径C:\\{}new\\{}N", ""}, {1, "第二句,改了", "第二句,改了", ""}}},
      {"timed txt", "TXT(带时间戳)",
       "00:00:01 - 00:00:02 {1}\n00:00:03 -> 00:00:05\n{2}\n\n00:00:06 - 00:00:07\t{3}\n",
       {"第一句", "下一行的\n两行字", "制表符后"},
       {
           // a text on its timing line stays one line
           {0, "甲\n乙", "甲 乙", "甲 乙"},
           {1, "下一行的\n两行字\n三行", "下一行的\n两行字\n三行", "", true},
           {2, "改过", "改过", ""},
       }},
      {"plain txt", "TXT(纯文本)", "{1}\n  {2}  \n\n{3}\n", {"第一行字幕", "第二行字幕", "第三行字幕"},
       {
           {1, "第二行改了", "第二行改了", ""},
           {2, "分成\n两段", "分成 两段", "分成 两段"},
       }},
  };
  return cases;
}

std::string fill(const FormatCase& f, const std::vector<std::string>& raws) {
  std::string out = f.tmpl;
  for (size_t k = 0; k < raws.size(); ++k) {
    std::string mark = "{";  // appended: GCC 12 gives a false -Wrestrict for "{" + std::string&&
    mark += std::to_string(k + 1);
    mark += "}";
    const size_t at = out.find(mark);
    out.replace(at, mark.size(), raws[k]);
  }
  return out;
}

enum class LineEnds { kLf, kCrLf, kMixed };

// kMixed: every second line of the file ends in CR LF.
std::string with_line_ends(const std::string& text, LineEnds style) {
  std::string out;
  size_t line = 0;
  for (char c : text) {
    if (c == '\n') {
      if (style == LineEnds::kCrLf || (style == LineEnds::kMixed && line % 2 == 1)) out += '\r';
      ++line;
    }
    out += c;
  }
  return out;
}

struct EncodingCase {
  const char* label;
  std::string (*encode)(const std::string&);
};

const EncodingCase kEncodings[] = {
    {"UTF-8", [](const std::string& s) { return s; }},
    {"UTF-8 (BOM)", [](const std::string& s) { return "\xEF\xBB\xBF" + s; }},
    {"UTF-16 LE", [](const std::string& s) { return std::string("\xFF\xFE") + encode_utf16(s, false); }},
    {"UTF-16 BE", [](const std::string& s) { return std::string("\xFE\xFF") + encode_utf16(s, true); }},
    {"GBK/GB18030", [](const std::string& s) { return encode_gb18030(s); }},
};

const std::pair<LineEnds, const char*> kLineEnds[] = {
    {LineEnds::kLf, "LF"}, {LineEnds::kCrLf, "CRLF"}, {LineEnds::kMixed, "mixed"}};

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parse, then splice the unchanged list back: the same bytes.
TEST(SubtitleSplice, UnchangedExportIsByteIdentical) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* folder : {"subtitles", "review", "export"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(LINTORA_TEST_DATA) / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".srt" || ext == ".vtt" || ext == ".ass" || ext == ".ssa" || ext == ".txt")
        files.emplace_back(entry.path().string(), read_bytes(entry.path()));
    }
  }
  for (const FormatCase& f : format_cases())
    for (const EncodingCase& e : kEncodings)
      for (const auto& [style, style_name] : kLineEnds)
        files.emplace_back(std::string(f.name) + " " + e.label + " " + style_name,
                           e.encode(with_line_ends(fill(f, f.raws), style)));

  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const ParseResult parsed = parse_subtitle_bytes(bytes);
    ASSERT_FALSE(parsed.subtitles.empty());
    auto out = splice_subtitles(bytes, parsed.subtitles, parsed.format, TargetEncoding::kOriginal);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_TRUE(*out == bytes);
  }
}

// The export equals the file written from the same layout with the new texts in place: nothing
// outside the changed texts moves. Reading it back gives the new texts with the old numbers and times.
TEST(SubtitleSplice, CorrectionsChangeOnlyTheirTexts) {
  for (const FormatCase& f : format_cases()) {
    for (const EncodingCase& e : kEncodings) {
      for (const auto& [style, style_name] : kLineEnds) {
        SCOPED_TRACE(std::string(f.name) + " " + e.label + " " + style_name);
        std::vector<std::string> raws = f.raws;
        const std::string input = e.encode(with_line_ends(fill(f, raws), style));
        const ParseResult parsed = parse_subtitle_bytes(input);
        ASSERT_EQ(parsed.format, f.label);
        ASSERT_EQ(parsed.encoding, e.label);
        ASSERT_EQ(parsed.subtitles.size(), f.raws.size());

        std::vector<Subtitle> subtitles = parsed.subtitles;
        std::vector<std::string> expected_texts;
        for (const Subtitle& s : parsed.subtitles) expected_texts.push_back(s.text);
        for (const Correction& c : f.corrections) {
          // where line ends are mixed, only corrections that keep the line count have one right answer
          if (style == LineEnds::kMixed && c.adds_or_removes_lines) continue;
          subtitles[c.entry].text = c.text;
          raws[c.entry] = c.raw;
          expected_texts[c.entry] = c.reread.empty() ? c.text : c.reread;
        }
        const std::string expected = e.encode(with_line_ends(fill(f, raws), style));

        auto out = splice_subtitles(input, subtitles, parsed.format, TargetEncoding::kOriginal);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(*out, expected);

        const ParseResult back = parse_subtitle_bytes(*out);
        EXPECT_EQ(back.format, parsed.format);
        EXPECT_EQ(back.encoding, parsed.encoding);
        ASSERT_EQ(back.subtitles.size(), parsed.subtitles.size());
        for (size_t k = 0; k < back.subtitles.size(); ++k) {
          EXPECT_EQ(back.subtitles[k].index, parsed.subtitles[k].index);
          EXPECT_EQ(back.subtitles[k].start_ms, parsed.subtitles[k].start_ms);
          EXPECT_EQ(back.subtitles[k].end_ms, parsed.subtitles[k].end_ms);
          EXPECT_EQ(back.subtitles[k].text, expected_texts[k]);
        }
      }
    }
  }
}

// Undecodable bytes of a GBK file survive in the entries that did not change, and in the
// unchanged lines of one that did.
TEST(SubtitleSplice, UndecodableBytesSurvive) {
  const std::string input = std::string("1\r\n00:00:01,000 --> 00:00:02,000\r\n\xC4\xE3\xFF\r\n\r\n") +
                            "2\r\n00:00:03,000 --> 00:00:04,000\r\n\xBA\xC3\x81\r\n\xC4\xE3\r\n";
  const ParseResult parsed = parse_subtitle_bytes(input);
  ASSERT_EQ(parsed.encoding, "GBK (含无法识别字符)");
  std::vector<Subtitle> subtitles = parsed.subtitles;
  subtitles[1].text = subtitles[1].text.substr(0, subtitles[1].text.find('\n')) + "\n好";
  auto out = splice_subtitles(input, subtitles, "SRT", TargetEncoding::kOriginal);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, input.substr(0, input.size() - 4) + "\xBA\xC3\r\n");
}

TEST(SubtitleSplice, FourByteTextInAGbkFileNeedsAChoice) {
  const std::string input = encode_gb18030("1\r\n00:00:01,000 --> 00:00:02,000\r\n你好\r\n\r\n"
                                           "2\r\n00:00:03,000 --> 00:00:04,000\r\n世界\r\n\r\n"
                                           "3\r\n00:00:05,000 --> 00:00:06,000\r\n再见\r\n");
  const ParseResult parsed = parse_subtitle_bytes(input);
  ASSERT_EQ(parsed.encoding, "GBK/GB18030");
  std::vector<Subtitle> subtitles = parsed.subtitles;
  subtitles[0].text = "𠮷野家😀";
  subtitles[2].text = "再见😀😀";

  auto refused = splice_subtitles(input, subtitles, "SRT", TargetEncoding::kOriginal);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("需要确认编码：第 1 条的“𠮷😀”、第 3 条的“😀”", 0), 0u) << refused.error();

  // confirmed: the four-byte sequences are written, the rest of the file is untouched
  auto gb = splice_subtitles(input, subtitles, "SRT", TargetEncoding::kGb18030);
  ASSERT_TRUE(gb.ok()) << gb.error();
  EXPECT_EQ(*gb, encode_gb18030("1\r\n00:00:01,000 --> 00:00:02,000\r\n𠮷野家😀\r\n\r\n"
                                "2\r\n00:00:03,000 --> 00:00:04,000\r\n世界\r\n\r\n"
                                "3\r\n00:00:05,000 --> 00:00:06,000\r\n再见😀😀\r\n"));

  // or the whole file as UTF-8, without a byte-order mark, line ends kept
  auto utf8 = splice_subtitles(input, subtitles, "SRT", TargetEncoding::kUtf8);
  ASSERT_TRUE(utf8.ok()) << utf8.error();
  EXPECT_EQ(*utf8,
            "1\r\n00:00:01,000 --> 00:00:02,000\r\n𠮷野家😀\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n世界\r\n\r\n"
            "3\r\n00:00:05,000 --> 00:00:06,000\r\n再见😀😀\r\n");

  // two-byte characters need no choice
  subtitles[0].text = "您好";
  subtitles[2].text = "再会";
  EXPECT_TRUE(splice_subtitles(input, subtitles, "SRT", TargetEncoding::kOriginal).ok());
}

TEST(SubtitleSplice, ConversionsDropTheMark) {
  const std::string text = "1\n00:00:01,000 --> 00:00:02,000\n你好\n";
  const std::string bom = "\xEF\xBB\xBF" + text;
  const std::vector<Subtitle> subtitles = parse_subtitle_bytes(bom).subtitles;
  auto utf8 = splice_subtitles(bom, subtitles, "SRT", TargetEncoding::kUtf8);
  ASSERT_TRUE(utf8.ok()) << utf8.error();
  EXPECT_EQ(*utf8, text);
  auto gb = splice_subtitles(bom, subtitles, "SRT", TargetEncoding::kGb18030);
  ASSERT_TRUE(gb.ok()) << gb.error();
  EXPECT_EQ(*gb, encode_gb18030(text));
}

TEST(SubtitleSplice, RefusesWhatItCannotKeep) {
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\n甲\n\n2\n00:00:03,000 --> 00:00:04,000\n乙\n";
  const std::vector<Subtitle> subtitles = parse_subtitle_bytes(srt).subtitles;
  struct Case {
    const char* name;
    std::string original;
    std::string format;
    std::vector<Subtitle> subtitles;
    std::string message;
  };
  auto with = [&](size_t k, auto change) {
    std::vector<Subtitle> copy = subtitles;
    change(copy[k]);
    return copy;
  };
  const Case cases[] = {
      {"another format", srt, "VTT", subtitles, "原文件已变化：格式现为 SRT，导入时为 VTT"},
      {"an entry less", srt.substr(0, srt.find("\n\n2")), "SRT", subtitles, "原文件已变化：现有 1 条字幕，导出的是 2 条"},
      {"a time moved", srt, "SRT", with(1, [](Subtitle& s) { s.end_ms = 4500; }),
       "原文件已变化：第 2 条的编号或时间与导入时不同"},
      {"a number changed", srt, "SRT", with(0, [](Subtitle& s) { s.index = 9; }),
       "原文件已变化：第 1 条的编号或时间与导入时不同"},
      // a blank line inside a text would split the block
      {"blank line in a text", srt, "SRT", with(0, [](Subtitle& s) { s.text = "甲\n\n丙"; }),
       "无法保留原格式：第 1 条修正后的文字会改变文件结构"},
      {"timing line in a text", srt, "SRT", with(0, [](Subtitle& s) { s.text = "00:00:09,000 --> 00:00:10,000"; }),
       "无法保留原格式：修正后的文字会改变文件结构（读回 3 条）"},
      {"text between times", "0:01 甲 0:02 乙\n", "TXT(带时间戳)",
       {Subtitle{1, 1000, 2000, "丙"}}, "无法保留原格式：第 1 条的文字与时间写在同一行且被时间隔开"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = splice_subtitles(c.original, c.subtitles, c.format, TargetEncoding::kOriginal);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), c.message);
  }
}

TEST(SubtitleSplice, LayoutNamesFormatEncodingAndLineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string format, encoding, line_end;
  };
  const Case cases[] = {
      {"gbk crlf", encode_gb18030("1\r\n0:01 --> 0:02\r\n你好\r\n"), "SRT", "GBK/GB18030", "CRLF"},
      {"lf", "WEBVTT\n\n0:01.000 --> 0:02.000\nA\n", "VTT", "UTF-8", "LF"},
      {"mixed", "a\r\nb\nc", "TXT(纯文本)", "UTF-8", "mixed"},
      {"one line", "a", "TXT(纯文本)", "UTF-8", ""},
      {"utf-16", "\xFF\xFE" + encode_utf16("[Script Info]\r\n", false), "ASS", "UTF-16 LE", "CRLF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SubtitleLayout layout = subtitle_layout(c.bytes);
    EXPECT_EQ(layout.format, c.format);
    EXPECT_EQ(layout.encoding, c.encoding);
    EXPECT_EQ(layout.line_end, c.line_end);
  }
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// A text edited on disk after import, times unchanged: writing the file back would put the
// import-time text back, so the export is refused, whether or not that cue was corrected.
TEST(SubtitleSplice, TextEditedAfterImportIsRefused) {
  const std::string imported = "1\n00:00:01,000 --> 00:00:02,000\n甲\n\n2\n00:00:03,000 --> 00:00:04,000\n乙\n\n"
                               "3\n00:00:05,000 --> 00:00:06,000\n丙\n";
  const std::vector<Subtitle> as_imported = parse_subtitle_bytes(imported).subtitles;
  std::vector<std::string> texts;
  for (const Subtitle& s : as_imported) texts.push_back(s.text);
  std::vector<Subtitle> corrected = as_imported;
  corrected[0].text = "甲改";

  struct Case {
    const char* name;
    std::string on_disk;
    std::string message;  // empty: written
  };
  const Case cases[] = {
      {"unchanged file", imported, ""},
      {"uncorrected cue edited",
       "1\n00:00:01,000 --> 00:00:02,000\n甲\n\n2\n00:00:03,000 --> 00:00:04,000\n乙乙\n\n3\n00:00:05,000 --> 00:00:06,000\n丙\n",
       "原文件已变化：第 2 条字幕的文字在导入后被修改"},
      {"corrected cue edited",
       "1\n00:00:01,000 --> 00:00:02,000\n甲甲\n\n2\n00:00:03,000 --> 00:00:04,000\n乙\n\n3\n00:00:05,000 --> 00:00:06,000\n丙\n",
       "原文件已变化：第 1 条字幕的文字在导入后被修改"},
      {"only line ends changed",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\n甲\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n乙\r\n\r\n"
       "3\r\n00:00:05,000 --> 00:00:06,000\r\n丙\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = splice_subtitles(c.on_disk, corrected, "SRT", TargetEncoding::kOriginal, &texts);
    if (c.message.empty()) {
      ASSERT_TRUE(out.ok()) << out.error();
      EXPECT_NE(out->find("甲改"), std::string::npos);
    } else {
      ASSERT_FALSE(out.ok());
      EXPECT_EQ(out.error(), c.message);
    }
  }
  // imported texts that do not belong to this file at all
  const std::vector<std::string> two = {"甲", "乙"};
  EXPECT_EQ(splice_subtitles(imported, corrected, "SRT", TargetEncoding::kOriginal, &two).error().rfind("原文件已变化：", 0),
            0u);
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// A correction holding "-->" in a WebVTT file is written escaped; the file reads back as the
// corrected cues.
TEST(SubtitleSplice, ArrowInAWebVttCorrectionIsEscaped) {
  const std::string input = "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\n甲\n\n2\n00:00:03.000 --> 00:00:04.000\n乙\n";
  std::vector<Subtitle> subtitles = parse_subtitle_bytes(input).subtitles;
  subtitles[0].text = "甲 --> 乙";
  auto out = splice_subtitles(input, subtitles, "VTT", TargetEncoding::kOriginal);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(*out, "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\n甲 --&gt; 乙\n\n2\n00:00:03.000 --> 00:00:04.000\n乙\n");
  EXPECT_EQ(parse_subtitle_bytes(*out).subtitles[0].text, "甲 --> 乙");
}

}  // namespace
}  // namespace lintora
