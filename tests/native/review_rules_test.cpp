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

// Reads a case file from the review_cases folder as raw bytes. A file that cannot be opened gives
// an empty string, which load then reports as unparsable.
std::string read_file(const std::string& name) {
  std::ifstream in(std::string(LINTORA_TEST_DATA) + "/review_cases/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Decodes a case value through Decode<T>. A failed decode is recorded as a non-fatal failure with
// its error, and the test goes on with a default T, so later comparisons fail instead of the test
// crashing.
template <class T>
T decoded(const Json& v) {
  auto r = Decode<T>::from(v);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? std::move(r).value() : T{};
}

// Results are compared through to_json, so every field it writes takes part and a mismatch prints
// as JSON.
Json as_json(const std::vector<SubtitleResult>& results) {
  Json out = Json::array();
  for (const SubtitleResult& r : results) out.push_back(to_json(r));
  return out;
}

// Parses with exceptions off, so malformed JSON gives a discarded value. The expectation reports
// it with the file name instead of throwing.
Json load(const std::string& name) {
  Json j = Json::parse(read_file(name), nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << name;
  return j;
}

// Each case gives a dictionary, results, subtitles and a preset. word_pass rewrites the results in
// place and returns a count, and both the count and the rewritten results are checked against the
// case.
TEST(ReviewCases, WordPass) {
  const Json cases = load("dict_pass.json")["cases"];
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    std::vector<WordPair> dict;
    // Each dictionary entry is a two-element array whose first and second items become a WordPair.
    for (const Json& e : c["dict"]) dict.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
    // Not const, because word_pass edits these results.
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
    // Only the number of diffs is taken from the case; the items themselves stay default.
    r.diffs.resize(j["diffs"].size());
    const std::vector<SubtitleResult> results = {r};
    // default_applied on the one result must agree with what the kHigh selection picks, and both
    // must match the case's high flag.
    EXPECT_EQ(default_applied(results[0]), c["high"].get<bool>());
    // positions in the list: the only result is at 0
    EXPECT_EQ(select_applied(results, ApplyMode::kHigh) == std::vector<uint32_t>{0}, c["high"].get<bool>());
    EXPECT_EQ(select_applied(results, ApplyMode::kAll) == std::vector<uint32_t>{0}, c["all"].get<bool>());
    // kNone selects nothing, whatever the result holds.
    EXPECT_TRUE(select_applied(results, ApplyMode::kNone).empty());
  }
}

TEST(ReviewCases, DictCsvReading) {
  const Json cases = load("dict_csv.json")["parse"];
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    auto got = parse_dict_csv(c["text"].get<std::string>());
    // Cases with an error compare the message exactly and skip the pair and skipped-line checks.
    if (c.contains("error")) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), c["error"].get<std::string>());
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error();
    Json pairs = Json::array();
    // Pairs become [word, replacement] arrays so they compare directly with the case's nested
    // arrays.
    for (const auto& [w, r] : got->pairs) pairs.push_back(Json::array({w, r}));
    if (c.contains("pairs")) {
      EXPECT_EQ(pairs, c["pairs"]);
    }
    // Large inputs state only the count and the first and last pairs instead of listing every
    // pair.
    if (c.contains("pairs_count")) {
      EXPECT_EQ(pairs.size(), c["pairs_count"].get<size_t>());
      EXPECT_EQ(pairs.front(), c["first_pair"]);
      EXPECT_EQ(pairs.back(), c["last_pair"]);
    }
    Json skipped = Json::array();
    for (const SkippedLine& s : got->skipped)
      skipped.push_back(Json{{"line", s.line}, {"reason", skip_reason_name(s.reason)}});
    EXPECT_EQ(skipped, c["skipped"]);
    // The false flag picks the message form the case file stores; the English form is checked in
    // its own test below.
    EXPECT_EQ(skipped_message(got->skipped, false), c["message"].get<std::string>());
  }
}

// Round trip: the formatted text must equal the case's text exactly, and parsing it again must
// give back the same pairs in the same order.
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
  // The outer loop runs over results, so positions come out ascending. For example, indices [5, 7,
  // 9] with applied [9, 5] give positions {0, 2}; an applied number that matches no result adds
  // nothing.
  for (size_t k = 0; k < c["results"].size(); ++k)
    for (const Json& i : c["applied"])
      if (c["results"][k]["index"] == i) applied.push_back(static_cast<uint32_t>(k));
  const auto subs = decoded<std::vector<Subtitle>>(c["subtitles"]);
  const auto results = decoded<std::vector<SubtitleResult>>(c["results"]);
  // The unplaced and unread lists are left empty, so the expected page has no extra sections.
  const std::string html = build_report_html(
      ReportInput{subs, results, applied, {}, {}, c["subName"].get<std::string>(), c["format"].get<std::string>(),
                  c["now"].get<std::string>()});
  // Byte-for-byte comparison: any change in markup, spacing or escaping fails here.
  EXPECT_EQ(html, read_file("report_html.expected.html"));
}

// report_rate gives part/whole as a percentage with one decimal. A zero whole gives "0.0" even for
// a non-zero part. Tracing two cases: 2/3 is 66.67, giving "66.7", and 9999/10000 is 99.99, which
// rounds up to "100.0".
TEST(ReviewHtml, RatesFollowTheScriptsRounding) {
  struct Case {
    uint64_t part, whole;
    const char* want;
  } cases[] = {
      {2, 3, "66.7"}, {1, 2, "50.0"}, {0, 0, "0.0"}, {5, 0, "0.0"}, {3, 3, "100.0"},
      {1, 400, "0.3"},  // 0.25 exactly: the script rounds ties upwards, printf would give 0.2
      {1, 8, "12.5"},  {999, 1000, "99.9"}, {9999, 10000, "100.0"},
  };
  // On failure the fraction is printed beside the mismatch.
  for (const Case& c : cases) EXPECT_EQ(report_rate(c.part, c.whole), c.want) << c.part << "/" << c.whole;
}

TEST(ReviewDictCsv, SkippedMessageInEnglishNamesLines) {
  // The limit entry is summed up as a count from its first line instead of being named line by
  // line.
  const std::vector<SkippedLine> skipped = {{4, SkipReason::kColumns}, {9, SkipReason::kEmpty}, {600, SkipReason::kLimit}};
  EXPECT_EQ(skipped_message(skipped, true),
            "skipped 3 line(s): line 4 (not two columns), line 9 (an empty side); 1 line(s) from line 600 (beyond the "
            "500-entry limit)");
  // No skipped lines gives an empty message, not a header with zero.
  EXPECT_EQ(skipped_message({}, true), "");
}

}  // namespace
}  // namespace lintora::review

namespace lintora::review {
namespace {

// Format and time are fixed, so the page depends only on the content passed in. Unplaced and
// unread default to empty.
std::string report_of(const std::vector<Subtitle>& subs, const std::vector<SubtitleResult>& results,
                      std::vector<uint32_t> applied, std::vector<UnplacedSubtitle> unplaced = {},
                      std::vector<UnreadPassage> unread = {}, const std::string& name = "a.srt") {
  return build_report_html(ReportInput{subs, results, std::move(applied), std::move(unplaced), std::move(unread), name,
                                       "SRT", "2026/8/13 09:05:07"});
}

// The same text goes into source, corrected text and note, so any column that lets it through
// unescaped shows up.
SubtitleResult row(uint32_t index, bool matched, double confidence, const std::string& text) {
  SubtitleResult r;
  r.index = index;
  r.matched = matched;
  r.confidence = confidence;
  r.source_text = text;
  r.corrected_text = text;
  r.note = text;
  return r;
}

TEST(ReviewHtml, NoTextOfTheRunCanReorderTheReport) {
  // U+202E and U+2066 are bidi override and isolate controls. They are placed in the subtitle, the
  // result and the file name.
  const std::string evil = "exe.\u202Etxt\u2066";
  const std::vector<Subtitle> subs = {Subtitle{1, 0, 500, evil}};
  const std::string html = report_of(subs, {row(1, true, 0.9, evil)}, {0}, {}, {}, evil);
  // Every embedding, override and isolate control, U+202A to U+202E and U+2066 to U+2069, must be
  // absent from the page.
  for (const char* c : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"})
    EXPECT_EQ(html.find(c), std::string::npos);
  // Each removed control is replaced by U+FFFD in place, so the surrounding text keeps its order.
  EXPECT_NE(html.find("exe.\uFFFDtxt\uFFFD"), std::string::npos);
  EXPECT_EQ(html.find("\u200E"), std::string::npos);  // nothing else is added
}

TEST(ReviewHtml, UnbackedListsFollowTheTableEscaped) {
  const std::vector<Subtitle> subs = {Subtitle{1, 0, 500, "甲"}, Subtitle{2, 61000, 62000, "<即兴>"}};
  const std::vector<SubtitleResult> results = {row(1, true, 0.9, "甲"), row(2, false, 0.1, "")};
  // With no unplaced or unread items, no extra section (class="sec") appears.
  const std::string plain = report_of(subs, results, {});
  EXPECT_EQ(plain.find("class=\"sec\""), std::string::npos);
  const std::string html = report_of(subs, results, {}, {UnplacedSubtitle{1, 2, "<即兴>"}},
                                     {UnreadPassage{3, 0, "没读的\"一段\"", 0}});
  // Order check: the table end comes before the unplaced section, then the unread section, then
  // the footer.
  const size_t table_end = html.find("</tbody></table></div>");
  const size_t unplaced = html.find("原文中找不到位置的字幕（1 条）");
  const size_t unread = html.find("没有任何字幕覆盖的原文（1 段）");
  ASSERT_NE(unplaced, std::string::npos);
  ASSERT_NE(unread, std::string::npos);
  EXPECT_LT(table_end, unplaced);
  EXPECT_LT(unplaced, unread);
  EXPECT_LT(unread, html.find("<div class=\"ft\">"));
  // 61000 ms shows as 00:01:01,000, and the angle brackets are escaped.
  EXPECT_NE(html.find("<td class=\"nw\">00:01:01,000</td><td class=\"tx\">&lt;即兴&gt;</td>"), std::string::npos);
  // Double quotes in a passage are escaped as &quot;, and the passage is labelled with its
  // paragraph number 3.
  EXPECT_NE(html.find("<td class=\"nw\">原文第 3 段</td><td class=\"tx\">没读的&quot;一段&quot;</td>"), std::string::npos);
}

// Two files joined number their cues 1, 2, 1, 2: only the ticked place shows its correction.
TEST(ReviewHtml, CorrectionsShowForTickedPlacesOnly) {
  const std::vector<Subtitle> subs = {Subtitle{1, 0, 1, "甲乙"}, Subtitle{1, 2, 3, "甲乙"}};
  std::vector<SubtitleResult> results = {row(1, true, 0.9, "甲乙"), row(1, true, 0.9, "甲乙")};
  results[0].corrected_text = "第一处修正";
  results[1].corrected_text = "第二处修正";
  // Both results carry index 1, so the applied list must use positions: {1} ticks only the second
  // one.
  const std::string html = report_of(subs, results, {1});
  EXPECT_EQ(html.find("<td class=\"tx fix\">第一处修正</td>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"tx fix\">第二处修正</td>"), std::string::npos);
}

}  // namespace
}  // namespace lintora::review
