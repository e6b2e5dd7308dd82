// Applying corrections: position pairing, membership by subtitle number, matched results only.
#include <gtest/gtest.h>

#include "app/all_commands.h"
#include "app/corrections.h"
#include "core/command_table.h"

namespace lintora {
namespace {

// Times are derived from the number: start is index*1000 ms and end is 900 ms later, so sub(2,
// ...) spans 2000 to 2900. The ull suffix makes the product 64-bit before it is stored.
Subtitle sub(uint32_t index, std::string text) { return {index, index * 1000ull, index * 1000ull + 900, text}; }

// Only the number, matched and corrected text vary between cases. Confidence just follows matched,
// at 0.9 or 0.1.
SubtitleResult res(uint32_t index, bool matched, std::string corrected) {
  SubtitleResult r;
  r.index = index;
  r.matched = matched;
  r.confidence = matched ? 0.9 : 0.1;
  r.corrected_text = std::move(corrected);
  return r;
}

TEST(ApplyCorrections, Cases) {
  struct Case {
    const char* name;
    std::vector<Subtitle> subs;
    std::vector<SubtitleResult> results;
    std::vector<uint32_t> applied;
    std::vector<std::string> expected_texts;
  };
  // applied lists subtitle numbers: {2, 2, 1} applies both rows, and repeats are harmless. A
  // number carried by no subtitle, or an unmatched result, changes nothing. Results pair with
  // subtitles by position, so a missing result leaves the text alone and surplus results are
  // dropped.
  const Case cases[] = {
      {"nothing applied", {sub(1, "在见"), sub(2, "你号")}, {res(1, true, "再见"), res(2, true, "你好")}, {}, {"在见", "你号"}},
      {"applied and matched", {sub(1, "在见"), sub(2, "你号")}, {res(1, true, "再见"), res(2, true, "你好")}, {2, 2, 1},
       {"再见", "你好"}},
      {"applied but not matched", {sub(1, "在见")}, {res(1, false, "再见")}, {1}, {"在见"}},
      {"number no subtitle carries", {sub(1, "在见")}, {res(1, true, "再见")}, {7}, {"在见"}},
      {"fewer results than subtitles", {sub(1, "甲"), sub(2, "乙")}, {res(1, true, "A")}, {1, 2}, {"A", "乙"}},
      {"surplus results ignored", {sub(1, "甲")}, {res(1, true, "A"), res(2, true, "B")}, {1, 2}, {"A"}},
      {"empty corrected text", {sub(1, "甲")}, {res(1, true, "")}, {1}, {""}},
      // pairing is by position: the result's own index is not consulted
      {"result index ignored", {sub(5, "甲"), sub(6, "乙")}, {res(6, true, "A"), res(5, true, "B")}, {5}, {"A", "乙"}},
      {"same number twice", {sub(3, "甲"), sub(3, "乙")}, {res(3, true, "A"), res(3, true, "B")}, {3}, {"A", "B"}},
      {"line breaks kept", {sub(1, "一\n二")}, {res(1, true, "壹\n贰\n")}, {1}, {"壹\n贰\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = apply_corrections(c.subs, c.results, c.applied);
    // The output has one entry per subtitle. Only the text may change; the number and times are
    // copied.
    ASSERT_EQ(out.size(), c.subs.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].text, c.expected_texts[i]);
      EXPECT_EQ(out[i].index, c.subs[i].index);
      EXPECT_EQ(out[i].start_ms, c.subs[i].start_ms);
      EXPECT_EQ(out[i].end_ms, c.subs[i].end_ms);
    }
  }
}

TEST(ApplyCorrections, ThroughTheCommandTable) {
  const CommandTable table = build_command_table();
  AppContext ctx;
  // The extra key "saved" is ignored when decoding. The same arguments then fail when a diff lacks
  // hint, or when appliedIndices holds -1, which is not a valid u32.
  const Json args = Json::parse(R"({
    "subtitles": [{"index": 1, "start_ms": 0, "end_ms": 5, "text": "在见"}],
    "results": [{"index": 1, "matched": true, "confidence": 0.9, "source_text": "再见", "corrected_text": "再见",
                 "diffs": [{"diff_type": "replace", "sub_char": "在", "src_char": "再", "pos_sub": 0, "pos_src": 0,
                            "hint": "疑似同音"}], "note": "", "saved": "page-only key"}],
    "appliedIndices": [1]})");
  auto r = table.call("kv_apply_corrections", args, ctx);
  ASSERT_TRUE(r.ok()) << r.error();
  // The answer is the corrected subtitle list itself, with Subtitle keys only.
  EXPECT_EQ(dump_json(*r), R"([{"index":1,"start_ms":0,"end_ms":5,"text":"再见"}])");

  Json incomplete = args;
  incomplete["results"][0]["diffs"][0].erase("hint");
  EXPECT_EQ(table.call("kv_apply_corrections", incomplete, ctx).error(),
            "invalid args `results` for command `kv_apply_corrections`: missing field `hint`");
  Json negative = args;
  negative["appliedIndices"] = Json::array({-1});
  EXPECT_EQ(table.call("kv_apply_corrections", negative, ctx).error(),
            "invalid args `appliedIndices` for command `kv_apply_corrections`: invalid value: integer `-1`, expected "
            "u32");
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// Two files joined (numbers 1, 2, 1, 2): ticking the third cue by position changes it alone, while
// the number alone cannot tell the two cues numbered 1 apart.
TEST(ApplyCorrections, RepeatedNumbersByPosition) {
  const std::vector<Subtitle> subs = {sub(1, "a"), sub(2, "b"), sub(1, "c"), sub(2, "d")};
  const std::vector<SubtitleResult> results = {res(1, true, "A"), res(2, true, "B"), res(1, true, "C"),
                                               res(2, false, "D")};
  auto texts = [](const std::vector<Subtitle>& list) {
    std::string out;
    for (const Subtitle& s : list) out += s.text;
    return out;
  };
  // Positions are zero-based: {2} reaches the third cue alone, so only c becomes C.
  EXPECT_EQ(texts(apply_corrections_at(subs, results, {2})), "abCd");
  // out-of-range positions and unmatched results change nothing; repetitions do not matter
  EXPECT_EQ(texts(apply_corrections_at(subs, results, {3, 9, 0, 0})), "Abcd");
  // By number, {1} selects both cues numbered 1, the first and the third.
  EXPECT_EQ(texts(apply_corrections(subs, results, {1})), "AbCd");

  const CommandTable table = build_command_table();
  AppContext ctx;
  Json args = {{"subtitles", Json::array()}, {"results", Json::array()}, {"appliedIndices", Json::array({1})}};
  // The command receives the same lists, serialised with to_json.
  for (const Subtitle& s : subs) args["subtitles"].push_back(to_json(s));
  for (const SubtitleResult& r : results) args["results"].push_back(to_json(r));
  // The lambda returns the joined texts, or the error message, so a failure shows up as a
  // mismatching string.
  auto call = [&] {
    auto r = table.call("kv_apply_corrections", args, ctx);
    std::string out;
    if (!r.ok()) return r.error();
    for (const Json& s : *r) out += s["text"].get<std::string>();
    return out;
  };
  EXPECT_EQ(call(), "AbCd");
  // When appliedPositions is present it decides alone: appliedIndices still says [1], yet only the
  // third cue changes.
  args["appliedPositions"] = Json::array({2});
  EXPECT_EQ(call(), "abCd");
  args["appliedPositions"] = nullptr;  // null: by number as before
  EXPECT_EQ(call(), "AbCd");
}

}  // namespace
}  // namespace lintora
