// A very long subtitle line: the exact mode refuses it with its position, number and length; the
// robust mode aligns it in pieces with bounded memory, and the joined result reads like any other.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "align/align_commands.h"
#include "align/exact/long_lines.h"
#include "align/normalize.h"
#include "align/utf8.h"
#include "core/command_table.h"
#include "long_texts.h"
#include "encoding/decode_text.h"

namespace lintora {
namespace {

Result<Json> run_align(const std::vector<Subtitle>& subs, const std::string& source, const char* mode) {
  CommandTable table;
  register_align_commands(table);
  AppContext ctx;
  return table.call("kv_run_align", Json{{"subtitles", to_json(subs)}, {"source", source}, {"opts", {{"mode", mode}}}},
                    ctx);
}

TEST(LongLine, ExactModeRefusesNamingTheEntryAndItsLength) {
  std::string script, line;
  testing::make_long_texts(100'000, script, line);
  const std::vector<Subtitle> subs = {{1, 0, 1000, "短句"}, {7, 1000, 2000, line}, {1, 2000, 3000, "短句"}};
  auto out = run_align(subs, script, "exact");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "第 2 条字幕（编号 7）过长（100000 字），超过 5000 字上限，请拆分后再校对，或勾选智能定位");
  // white space and markup do not count: this line is at the limit and runs
  std::string at_limit = "<i>" + std::string(kMaxExactLineChars, 'a') + "</i>   ";
  EXPECT_TRUE(check_exact_line_lengths(std::vector<Subtitle>{{1, 0, 0, at_limit}}).ok());
  EXPECT_FALSE(check_exact_line_lengths(std::vector<Subtitle>{{1, 0, 0, at_limit + "b"}}).ok());
}

// Before: 175 s and 9.5 GB for this line (one alignment table of 100,000 x 100,000 cells).
TEST(LongLine, RobustModeAlignsItInPiecesWithBoundedMemory) {
  std::string script, line;
  testing::make_long_texts(100'000, script, line);
  const std::vector<Subtitle> subs = {{1, 0, 1000, line}};
  auto out = run_align(subs, script, "robust");
  ASSERT_TRUE(out.ok()) << out.error();
  ASSERT_EQ(out->size(), 1u);
  auto r = Decode<SubtitleResult>::from((*out)[0]);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->matched);
  EXPECT_GT(r->confidence, 0.9);
  EXPECT_EQ(r->corrected_text, script);
  EXPECT_GT(r->diffs.size(), 1000u);
  for (const DiffItem& d : r->diffs) {
    ASSERT_EQ(line.substr(d.pos_sub, d.sub_char.size()), d.sub_char);
    ASSERT_EQ(r->source_text.substr(d.pos_src, d.src_char.size()), d.src_char);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "peak resident size in KiB";
}

TEST(LongLine, PiecesAreCutBetweenWholeCharacters) {
  struct Case {
    const char* name;
    std::string text;
    size_t piece;
    std::vector<size_t> cuts;
  };
  const std::string thumb = "\U0001F44D\U0001F3FD";  // 8 bytes, one character
  const Case cases[] = {
      {"short text: no cut", "一二三", 3, {}},
      {"cut after punctuation near the end of a piece", "abcdefg,hij", 10, {8}},
      {"no punctuation: cut at the piece size", "abcdefghijkl", 5, {5, 10}},
      {"an emoji with its modifier is never split", "abcd" + thumb + "efgh", 5, {12}},
      {"markup is never split", "abcd<i>efgh</i>ij", 5, {4 + 3 + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(piece_cuts(c.text, c.piece), c.cuts);
  }
}

}  // namespace
}  // namespace lintora
