// kv_run_align through the command table: argument handling, exact result JSON, progress events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/json.h"
#include "align/utf8.h"

namespace lintora {
namespace {

class RecordingContext : public AppContext {
 public:
  // Each event is kept as its name and dumped payload, in emit order, so tests can compare the
  // exact sequence.
  void emit(const std::string& event, const Json& payload) override { events.emplace_back(event, payload.dump()); }
  std::vector<std::pair<std::string, std::string>> events;
};

class ThrowingContext : public AppContext {
 public:
  // Every emit throws, to show that progress reporting cannot cost the caller its result.
  void emit(const std::string&, const Json&) override { throw std::runtime_error("window gone"); }
};

Json parse(const std::string& text) { return Json::parse(text); }

Result<Json> run(const std::string& args, AppContext& ctx) {
  // The table is built once on first use and reused by every call through this helper.
  static const CommandTable table = build_command_table();
  return table.call("kv_run_align", parse(args), ctx);
}

TEST(RunAlignCommand, ExactResultJson) {
  struct Case {
    const char* name;
    const char* args;
    const char* expected;
    const char* events;
  };
  // The expected confidences fit 1 minus cost over the subtitle's folded characters: 1 − 1/6, 1 −
  // 1.4/11 (0.4 homophone, 0 punct, 1 insert) and 1 − 1/3. In the second case, the insert sits at
  // subtitle byte 34 but source byte 31, because ， is three bytes, ',' one, and the line feed
  // counts only in the subtitle.
  const Case cases[] = {
      {"three subtitles",
       R"({"subtitles":[{"index":1,"start_ms":0,"end_ms":1000,"text":"今天天气很好"},)"
       R"({"index":2,"start_ms":1000,"end_ms":2000,"text":"我们去公园"},)"
       R"({"index":3,"start_ms":2000,"end_ms":3000,"text":"散步吧"}],"source":"今天天气很好，我们去公园散步吧。"})",
       R"([{"index":1,"matched":true,"confidence":0.8333333333333334,"source_text":"今天天气很好，",)"
       R"("corrected_text":"今天天气很好，","diffs":[{"diff_type":"insert","sub_char":"","src_char":"，",)"
       R"("pos_sub":18,"pos_src":18,"hint":""}],"note":"高置信"},)"
       R"({"index":2,"matched":true,"confidence":1.0,"source_text":"我们去公园","corrected_text":"我们去公园",)"
       R"("diffs":[],"note":"高置信"},)"
       R"({"index":3,"matched":true,"confidence":0.6666666666666667,"source_text":"散步吧。",)"
       R"("corrected_text":"散步吧。","diffs":[{"diff_type":"insert","sub_char":"","src_char":"。",)"
       R"("pos_sub":9,"pos_src":9,"hint":""}],"note":"中置信"}])",
       R"(align-progress {"done":1,"total":3};align-progress {"done":2,"total":3};align-progress {"done":3,"total":3};)"},
      {"homophone and punctuation on two lines",
       R"({"subtitles":[{"index":9,"start_ms":0,"end_ms":1,"text":"我们明天在来，\n这里看看"}],)"
       R"("source":"我们明天再来,这里看看。","opts":{"flag_punct":true}})",
       R"([{"index":9,"matched":true,"confidence":0.8727272727272728,"source_text":"我们明天再来,这里看看。",)"
       R"("corrected_text":"我们明天再来,\n这里看看。","diffs":[)"
       R"({"diff_type":"replace","sub_char":"在","src_char":"再","pos_sub":12,"pos_src":12,"hint":"疑似同音"},)"
       R"({"diff_type":"punct","sub_char":"，","src_char":",","pos_sub":18,"pos_src":18,"hint":""},)"
       R"({"diff_type":"insert","sub_char":"","src_char":"。","pos_sub":34,"pos_src":31,"hint":""}],)"
       R"("note":"高置信"}])",
       R"(align-progress {"done":1,"total":1};)"},
      {"empty list", R"({"subtitles":[],"source":"abc"})", "[]", ""},
      {"empty subtitle and empty source", R"({"subtitles":[{"index":4,"start_ms":0,"end_ms":0,"text":"a"}],"source":""})",
       R"([{"index":4,"matched":false,"confidence":0.0,"source_text":"","corrected_text":"a","diffs":[],)"
       R"("note":"区间为空，未匹配"}])",
       R"(align-progress {"done":1,"total":1};)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingContext ctx;
    Result<Json> r = run(c.args, ctx);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->dump(), c.expected);
    std::string events;
    for (const auto& [name, payload] : ctx.events) events += name + " " + payload + ";";
    EXPECT_EQ(events, c.events);
  }
}

TEST(RunAlignCommand, OptionsDecideOnlyPunctuationItems) {
  const std::string subs = R"({"subtitles":[{"index":1,"start_ms":0,"end_ms":1,"text":"你好，世界"}],"source":"你好,世界")";
  // A missing or null opts, an empty one, a null flag or one holding only mode all behave as
  // flag_punct true.
  const char* with_punct[] = {"}", R"(,"opts":null})", R"(,"opts":{}})", R"(,"opts":{"flag_punct":true}})",
                              R"(,"opts":{"flag_punct":null}})", R"(,"opts":{"mode":"exact"}})"};
  for (const char* tail : with_punct) {
    SCOPED_TRACE(tail);
    RecordingContext ctx;
    Result<Json> r = run(subs + tail, ctx);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ((*r)[0]["diffs"].size(), 1u);
    EXPECT_EQ((*r)[0]["diffs"][0]["diff_type"], "punct");
    // Confidence stays 1.0 with the flag on or off, because the folded comma costs nothing.
    EXPECT_EQ((*r)[0]["confidence"], 1.0);
  }
  RecordingContext ctx;
  Result<Json> off = run(subs + R"(,"opts":{"flag_punct":false}})", ctx);
  ASSERT_TRUE(off.ok());
  EXPECT_TRUE((*off)[0]["diffs"].empty());
  EXPECT_EQ((*off)[0]["confidence"], 1.0);
}

// Progress moves during locating, refinement and matching in both modes, never goes back, ends at
// done = total and stays within about fifty events whatever the run's size.
TEST(RunAlignCommand, ProgressThroughEveryStepOfBothModes) {
  // Stepping by 7919 modulo 6000 spreads the 9 × n characters over the CJK block, so subtitles
  // rarely look alike.
  auto han = [](int k) {
    std::string s;
    append_utf8(s, static_cast<char32_t>(0x4E00 + (k * 7919) % 6000));
    return s;
  };
  for (const char* mode : {"exact", "robust"}) {
    for (int n : {1, 3, 50, 120, 700}) {
      SCOPED_TRACE(std::string(mode) + " " + std::to_string(n));
      Json args = Json::object();
      args["subtitles"] = Json::array();
      std::string source;
      for (int i = 0; i < n; ++i) {
        std::string text;
        for (int j = 0; j < 9; ++j) text += han(i * 9 + j);
        args["subtitles"].push_back({{"index", i + 1}, {"start_ms", 0}, {"end_ms", 0}, {"text", text}});
        source += text + "。";
      }
      args["source"] = source;
      args["opts"] = {{"mode", mode}};
      RecordingContext ctx;
      static const CommandTable table = build_command_table();
      Result<Json> r = table.call("kv_run_align", args, ctx);
      ASSERT_TRUE(r.ok()) << r.error();
      ASSERT_EQ(r->size(), static_cast<size_t>(n));
      ASSERT_FALSE(ctx.events.empty());
      // The cap on events holds for 700 subtitles as well as for 1.
      EXPECT_LE(ctx.events.size(), 50u);
      uint64_t last = 0;
      int thirds[3] = {0, 0, 0};
      for (const auto& [name, text] : ctx.events) {
        EXPECT_EQ(name, "align-progress");
        const Json p = Json::parse(text);
        EXPECT_EQ(p["total"], n);
        const uint64_t done = p["done"];
        EXPECT_GT(done, last);
        last = done;
        // Events before the end are bucketed by thirds of progress. For n = 50 and done = 20, 60 /
        // 50 gives bucket 1, and min caps the bucket at 2.
        if (done < static_cast<uint64_t>(n)) ++thirds[std::min<uint64_t>(2, done * 3 / n)];
      }
      // The last event must report done equal to total exactly.
      EXPECT_EQ(ctx.events.back().second, Json({{"done", n}, {"total", n}}).dump());
      if (n >= 50) {
        // Every step reports on its own, not only the end of the run.
        for (int t = 0; t < 3; ++t) EXPECT_GE(thirds[t], 5) << "third " << t;
      }
    }
  }
}

TEST(RunAlignCommand, EmitFailureStillReturnsResults) {
  ThrowingContext ctx;
  Result<Json> r = run(R"({"subtitles":[{"index":1,"start_ms":0,"end_ms":1,"text":"a"}],"source":"a"})", ctx);
  ASSERT_TRUE(r.ok()) << r.error();
  // The throw from emit is contained, and the single result is still returned.
  EXPECT_EQ(r->size(), 1u);
}

TEST(RunAlignCommand, BadArgumentsFailBeforeAnyEvent) {
  struct Case {
    const char* name;
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"no subtitles", R"({"source":"a"})", "command kv_run_align missing required key subtitles"},
      {"no source", R"({"subtitles":[]})", "command kv_run_align missing required key source"},
      {"source not text", R"({"subtitles":[],"source":1})",
       "invalid args `source` for command `kv_run_align`: invalid type: integer `1`, expected a string"},
      {"negative index", R"({"subtitles":[{"index":-1,"start_ms":0,"end_ms":1,"text":"a"}],"source":"a"})",
       "invalid args `subtitles` for command `kv_run_align`: invalid value: integer `-1`, expected u32"},
      {"flag not boolean", R"({"subtitles":[],"source":"a","opts":{"flag_punct":1}})",
       "invalid args `opts` for command `kv_run_align`: invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingContext ctx;
    Result<Json> r = run(c.args, ctx);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
    // Argument errors end the call before any progress event is sent.
    EXPECT_TRUE(ctx.events.empty());
  }
}

}  // namespace
}  // namespace lintora
