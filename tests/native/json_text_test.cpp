// The JSON text written straight from records is byte for byte the tree's dump: strings (escapes,
// invalid UTF-8), numbers, every record, and the answers of the commands that write text.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/json.h"
#include "core/json_text.h"
#include "core/records.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

// Wraps append_json_string so each test can compare the direct writer's output with dump_json of
// the same value held in a Json tree.
std::string written(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

// The double counterpart: append_json_double alone, for comparison with dump_json(Json(d)).
std::string written(double d) {
  std::string out;
  append_json_double(out, d);
  return out;
}

// Binary mode keeps the file's bytes untranslated, so the script text appended to below is exactly
// what is on disk.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every case must come out of the direct writer byte for byte as the tree writer dumps it, so the
// direct writer has to treat invalid UTF-8 (overlong forms, encoded surrogates, values above
// U+10FFFF, stray continuations, truncated sequences, including one at the very end) the same way
// the tree writer does.
TEST(JsonText, StringsMatchTheTreeWriter) {
  const std::vector<std::string> cases = {
      "",
      "plain",
      std::string("nul\0inside", 10),
      "\x01\x02\x1f\x7f control",
      "\b\t\n\f\r",
      "quote \" backslash \\ slash /",
      "中文，标点。",
      "\xF0\x9F\x98\x80 non-BMP \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
      "\xED\xA0\x80 lone high surrogate encoded",
      "\xED\xBF\xBF lone low surrogate encoded",
      "\xC0\xAF overlong slash",
      "\xE0\x80\xAF overlong three",
      "\xF4\x90\x80\x80 above U+10FFFF",
      "\xF5\x80 bad lead",
      "\x80 stray continuation",
      "\xE4\xB8 truncated then text",
      "ends in a truncated sequence \xE4\xB8",
      "\xE4\x41 lead then ASCII",
      "\xFF\xFE",
      "mixed \xE4\xB8\xAD\x80\"\n\xF0\x9F\x98",
  };
  for (const std::string& s : cases) {
    // The case is printed with replace handling so that a string holding invalid UTF-8 can still
    // appear in the failure message instead of making the dump itself throw.
    EXPECT_EQ(written(s), dump_json(Json(s))) << "case: " << Json(s).dump(-1, ' ', true, Json::error_handler_t::replace);
  }
}

TEST(JsonText, RandomBytesMatchTheTreeWriter) {
  // Bytes drawn mostly from the interesting ranges: ASCII escapes, continuation bytes, leads.
  std::mt19937 rng(20);
  // The pool mixes bytes that need escaping with plain ASCII, continuation bytes and lead bytes of
  // two, three and four byte sequences, so random strings of 0 to 11 bytes often form broken or
  // borderline sequences.
  const unsigned char pool[] = {0x00, 0x08, 0x0A, 0x1F, 0x20, 0x22, 0x41, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE4, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  // The fixed seed gives every run the same 20000 strings; ASSERT stops at the first mismatch, so
  // the reported round number locates it.
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    const int length = static_cast<int>(rng() % 12);
    for (int k = 0; k < length; ++k) s.push_back(static_cast<char>(pool[rng() % sizeof pool]));
    ASSERT_EQ(written(s), dump_json(Json(s))) << "round " << round;
  }
}

TEST(JsonText, NumbersMatchTheTreeWriter) {
  // Besides ordinary decimals, the list holds signed zero, the smallest subnormal, the largest
  // finite double, NaN and both infinities, whose dumps the direct writer must reproduce exactly.
  std::vector<double> values = {0.0, -0.0, 1.0, 0.5, 0.45, 0.8, 0.55, 1.0 / 3, 2.0 / 3, 1e-7, 1e21, 1e22, 123456789.0,
                                5e-324, std::numeric_limits<double>::max(), std::nan(""),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  std::mt19937_64 rng(7);
  for (int k = 0; k < 2000; ++k) values.push_back(std::uniform_real_distribution<double>(0.0, 1.0)(rng));
  // Each value is 1 - a/10/b with a in 0..96 and b in 1..40; for example a = 5 and b = 2 give 1 -
  // 0.25 = 0.75, while most pairs give values with long digit strings.
  for (int k = 0; k < 200; ++k) values.push_back(1.0 - static_cast<double>(rng() % 97) / 10.0 / (1 + rng() % 40));
  for (double d : values) EXPECT_EQ(written(d), dump_json(Json(d))) << d;
  // Unsigned integers have their own writer; the 64-bit maximum has 20 digits, more than a double
  // holds exactly, so this checks that none are lost.
  for (uint64_t u : {uint64_t{0}, uint64_t{7}, uint64_t{4294967295u}, std::numeric_limits<uint64_t>::max()}) {
    std::string out;
    append_json_uint(out, u);
    EXPECT_EQ(out, dump_json(Json(u)));
  }
}

// Each record is checked against its to_json tree with values at the edges: the largest 32-bit
// index, a confidence needing 16 significant digits, quotes, newlines, control and invalid bytes
// in text, and empty and two-element vectors.
TEST(JsonText, RecordsMatchTheTreeWriter) {
  SubtitleResult r;
  r.index = 4294967295u;
  r.matched = true;
  r.confidence = 0.7333333333333334;
  r.source_text = "原文\"引号\"\n第二行\x01";
  r.corrected_text = "改\xE4 invalid";
  r.diffs = {{"replace", "在", "再", 3, 9, "同音"}, {"delete", "\\", "", 0, 0, ""}};
  r.note = "中置信";
  EXPECT_EQ(to_json_text(r), dump_json(to_json(r)));
  EXPECT_EQ(to_json_text(std::vector<SubtitleResult>{}), dump_json(to_json(std::vector<SubtitleResult>{})));
  EXPECT_EQ(to_json_text(std::vector<SubtitleResult>{r, SubtitleResult{}}),
            dump_json(to_json(std::vector<SubtitleResult>{r, SubtitleResult{}})));

  ParseResult p;
  p.subtitles = {{1, 0, 1500, "第一行\n第二行"}, {2, 18446744073709551615ull, 0, ""}};
  p.format = "SRT";
  p.encoding = "UTF-8";
  EXPECT_EQ(to_json_text(p), dump_json(to_json(p)));
  // Comparing once before and once after setting warning covers the record both without and with a
  // warning.
  p.warning = "警告\t";
  EXPECT_EQ(to_json_text(p), dump_json(to_json(p)));

  SourceResult s{"全文\r\n", "GBK", 4, std::nullopt};
  EXPECT_EQ(to_json_text(s), dump_json(to_json(s)));
  s.warning = "w";
  EXPECT_EQ(to_json_text(s), dump_json(to_json(s)));
}

// Every fixture file that reads as subtitles or as a script: the command's text answer against the
// tree the plain call gives.
TEST(JsonText, CommandAnswersOnTheFixturesMatchTheTree) {
  const CommandTable table = build_command_table();
  AppContext ctx;
  size_t subtitle_files = 0, source_files = 0;
  // Only .srt, .ass and .vtt files go to the subtitle parser and .txt and .md files to the source
  // parser; every other file in the test data tree is skipped.
  for (const auto& entry : fs::recursive_directory_iterator(LINTORA_TEST_DATA)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    const std::string ext = entry.path().extension().string();
    const Json args = {{"path", path}};
    const bool subtitle = ext == ".srt" || ext == ".ass" || ext == ".vtt";
    const bool source = ext == ".txt" || ext == ".md";
    if (!subtitle && !source) continue;
    const char* command = subtitle ? "kv_parse_subtitle" : "kv_parse_source";
    auto tree = table.call(command, args, ctx);
    auto answer = table.call_answer(command, args, ctx);
    // Both forms of the call must agree on success or failure; a fixture that fails to parse is
    // counted nowhere and not compared.
    ASSERT_EQ(tree.ok(), answer.ok()) << path;
    if (!tree.ok()) continue;
    EXPECT_EQ(answer->text(), dump_json(*tree)) << path;
    (subtitle ? subtitle_files : source_files) += 1;
  }
  // The lower bounds keep the loop from passing when the walk finds few or no fixtures.
  EXPECT_GE(subtitle_files, 5u);
  EXPECT_GE(source_files, 3u);
}

TEST(JsonText, AlignAnswerMatchesTheTreeInBothModes) {
  const CommandTable table = build_command_table();
  AppContext ctx;
  const std::string data = LINTORA_TEST_DATA;
  auto parsed = table.call("kv_parse_subtitle", {{"path", data + "/review/review.srt"}}, ctx);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  Json subtitles = (*parsed)["subtitles"];
  // A few awkward texts besides the fixture's: escapes and a broken byte.
  subtitles.push_back({{"index", 90}, {"start_ms", 1}, {"end_ms", 2}, {"text", "引号\"和\\反斜杠\t"}});
  subtitles.push_back({{"index", 91}, {"start_ms", 3}, {"end_ms", 4}, {"text", "坏\xE4字节"}});
  // The same quote and backslash text is appended to the script so the first extra cue has
  // matching text there.
  const std::string source = read_file(data + "/review/review_source.txt") + "引号\"和\\反斜杠";
  for (const char* mode : {"exact", "robust"}) {
    const Json args = {{"subtitles", subtitles}, {"source", source}, {"opts", {{"flag_punct", true}, {"mode", mode}}}};
    auto tree = table.call("kv_run_align", args, ctx);
    auto answer = table.call_answer("kv_run_align", args, ctx);
    ASSERT_TRUE(tree.ok() && answer.ok()) << mode;
    EXPECT_EQ(answer->text(), dump_json(*tree)) << mode;
    // Besides the text, the tree the answer yields must equal the tree from the plain call.
    EXPECT_EQ(answer->tree(), *tree) << mode;
  }
}

// An Answer can be built from a tree, from ready text or from records, and each form must yield
// matching text and tree.
TEST(JsonText, AnswerForms) {
  const Answer tree(Json{{"a", 1}});
  EXPECT_EQ(tree.text(), "{\"a\":1}");
  const Answer text = Answer::from_text("[1,\"x\"]");
  EXPECT_EQ(text.text(), "[1,\"x\"]");
  EXPECT_EQ(text.tree(), Json::parse("[1,\"x\"]"));
  const Answer records = Answer::from_records(std::vector<Subtitle>{{1, 2, 3, "t"}});
  EXPECT_EQ(records.text(), "[{\"index\":1,\"start_ms\":2,\"end_ms\":3,\"text\":\"t\"}]");
  EXPECT_EQ(records.tree(), to_json(std::vector<Subtitle>{{1, 2, 3, "t"}}));

  // A body registered with a tree answers the same through both calls; failures stay failures.
  CommandTable table;
  // A body added with add returns a tree yet answers through call_answer, and one added with
  // add_answer answers through call; a failure passes through either call with its message
  // unchanged.
  table.add("tree", CommandKind::kSync, [](const Args&, AppContext&) -> Result<Json> { return Json{1, "二"}; });
  table.add_answer("fails", CommandKind::kSync, [](const Args&, AppContext&) -> Result<Answer> { return fail("no"); });
  AppContext ctx;
  EXPECT_EQ(table.call_answer("tree", Json::object(), ctx)->text(), "[1,\"二\"]");
  EXPECT_EQ(table.call("fails", Json::object(), ctx).error(), "no");
  EXPECT_EQ(table.call_answer("fails", Json::object(), ctx).error(), "no");
  // An unknown command fails with a message naming it rather than throwing.
  EXPECT_EQ(table.call_answer("missing", Json::object(), ctx).error(), "command missing not found");
}

TEST(JsonText, TakeStringMovesTheArgumentOut) {
  const Args args("cmd", Json{{"source", "长文本"}, {"n", 3}});
  auto taken = args.take_string("source");
  ASSERT_TRUE(taken.ok());
  EXPECT_EQ(*taken, "长文本");
  // take_string on a value that is not a string fails with the same message as get<std::string>,
  // and a missing key names both the command and the key.
  EXPECT_EQ(args.take_string("n").error(), args.get<std::string>("n").error());
  EXPECT_EQ(args.take_string("none").error(), "command cmd missing required key none");
}

}  // namespace
}  // namespace lintora
