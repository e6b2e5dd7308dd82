// The review rules on their case files (tests/data/review_cases): the word pass, the applied set, the
// dictionary CSV and the HTML report.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "review/dict_csv.h"
#include "review/passes.h"
#include "review/report_html.h"
#include "review/selection.h"

namespace lintora::review {
namespace {

std::string read_file(const std::string& name) {
  std::ifstream in(std::string(LINTORA_TEST_DATA) + "/review_cases/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

template <class T>
T decoded(const Json& v) {
  auto r = Decode<T>::from(v);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? std::move(r).value() : T{};
}

Json as_json(const std::vector<SubtitleResult>& results) {
  Json out = Json::array();
  for (const SubtitleResult& r : results) out.push_back(to_json(r));
  return out;
}

Json load(const std::string& name) {
  Json j = Json::parse(read_file(name), nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << name;
  return j;
}

TEST(ReviewCases, WordPass) {
  const Json cases = load("dict_pass.json")["cases"];
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    std::vector<WordPair> dict;
    for (const Json& e : c["dict"]) dict.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
    auto results = decoded<std::vector<SubtitleResult>>(c["results"]);
    const auto subs = decoded<std::vector<Subtitle>>(c["subtitles"]);
    EXPECT_EQ(word_pass(results, subs, c["preset"].get<std::string>(), dict), c["want_changed"].get<size_t>());
    EXPECT_EQ(as_json(results), as_json(decoded<std::vector<SubtitleResult>>(c["want_results"])));
  }
}

TEST(ReviewCases, AppliedSet) {
  const Json cases = load("apply_select.json")["cases"];
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const Json& j = c["result"];
    SubtitleResult r;
    r.index = j["index"].get<uint32_t>();
    r.matched = j["matched"].get<bool>();
    r.confidence = j["confidence"].get<double>();
    r.diffs.resize(j["diffs"].size());
    const std::vector<SubtitleResult> results = {r};
    EXPECT_EQ(default_applied(results[0]), c["high"].get<bool>());
    // positions in the list: the only result is at 0
    EXPECT_EQ(select_applied(results, ApplyMode::kHigh) == std::vector<uint32_t>{0}, c["high"].get<bool>());
    EXPECT_EQ(select_applied(results, ApplyMode::kAll) == std::vector<uint32_t>{0}, c["all"].get<bool>());
    EXPECT_TRUE(select_applied(results, ApplyMode::kNone).empty());
  }
}

TEST(ReviewCases, DictCsvReading) {
  const Json cases = load("dict_csv.json")["parse"];
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    auto got = parse_dict_csv(c["text"].get<std::string>());
    if (c.contains("error")) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), c["error"].get<std::string>());
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error();
    Json pairs = Json::array();
    for (const auto& [w, r] : got->pairs) pairs.push_back(Json::array({w, r}));
    if (c.contains("pairs")) {
      EXPECT_EQ(pairs, c["pairs"]);
    }
    if (c.contains("pairs_count")) {
      EXPECT_EQ(pairs.size(), c["pairs_count"].get<size_t>());
      EXPECT_EQ(pairs.front(), c["first_pair"]);
      EXPECT_EQ(pairs.back(), c["last_pair"]);
    }
    Json skipped = Json::array();
    for (const SkippedLine& s : got->skipped)
      skipped.push_back(Json{{"line", s.line}, {"reason", skip_reason_name(s.reason)}});
    EXPECT_EQ(skipped, c["skipped"]);
    EXPECT_EQ(skipped_message(got->skipped, false), c["message"].get<std::string>());
  }
}

TEST(ReviewCases, DictCsvWritingReadsBack) {
  for (const Json& c : load("dict_csv.json")["format"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    std::vector<WordPair> pairs;
    for (const Json& e : c["pairs"]) pairs.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
    EXPECT_EQ(format_dict_csv(pairs), c["text"].get<std::string>());
    auto back = parse_dict_csv(format_dict_csv(pairs));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->pairs, pairs);
  }
}

TEST(ReviewCases, HtmlReportMatchesThePage) {
  const Json c = load("report_html.json");
  // the case lists numbers (unique there); the report takes list positions
  std::vector<uint32_t> applied;
  for (size_t k = 0; k < c["results"].size(); ++k)
    for (const Json& i : c["applied"])
      if (c["results"][k]["index"] == i) applied.push_back(static_cast<uint32_t>(k));
  const auto subs = decoded<std::vector<Subtitle>>(c["subtitles"]);
  const auto results = decoded<std::vector<SubtitleResult>>(c["results"]);
  const std::string html = build_report_html(
      ReportInput{subs, results, applied, {}, {}, c["subName"].get<std::string>(), c["format"].get<std::string>(),
                  c["now"].get<std::string>()});
  EXPECT_EQ(html, read_file("report_html.expected.html"));
}

TEST(ReviewHtml, RatesFollowTheScriptsRounding) {
  struct Case {
    uint64_t part, whole;
    const char* want;
  } cases[] = {
      {2, 3, "66.7"}, {1, 2, "50.0"}, {0, 0, "0.0"}, {5, 0, "0.0"}, {3, 3, "100.0"},
      {1, 400, "0.3"},  // 0.25 exactly: the script rounds ties upwards, printf would give 0.2
      {1, 8, "12.5"},  {999, 1000, "99.9"}, {9999, 10000, "100.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(report_rate(c.part, c.whole), c.want) << c.part << "/" << c.whole;
}

TEST(ReviewDictCsv, SkippedMessageInEnglishNamesLines) {
  const std::vector<SkippedLine> skipped = {{4, SkipReason::kColumns}, {9, SkipReason::kEmpty}, {600, SkipReason::kLimit}};
  EXPECT_EQ(skipped_message(skipped, true),
            "skipped 3 line(s): line 4 (not two columns), line 9 (an empty side); 1 line(s) from line 600 (beyond the "
            "500-entry limit)");
  EXPECT_EQ(skipped_message({}, true), "");
}

}  // namespace
}  // namespace lintora::review
