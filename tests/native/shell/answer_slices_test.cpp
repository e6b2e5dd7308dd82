// Cutting a large answer into slices at record boundaries: every slice is an array of whole
// records, the slices together hold every byte of the records in order, and anything that is not
// one well-formed array stays whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "core/records.h"
#include "shell/answer_slices.h"

namespace lintora::shell {
namespace {

// Results whose texts hold what a naive cut trips over: brackets and commas, quotes, backslashes
// (also right before a quote), control characters, non-ASCII and a 4-byte character.
std::vector<SubtitleResult> tricky_results(size_t n) {
  const std::vector<std::string> texts = {
      "[1, 2]", "{\"a\":\"]\"}", "引号“”和\"直引号\"", "反斜杠\\", "\\\"],[{", "行一\n行二\t制表",
      "控制\x01字符", "😀 表情, 逗号", "]]]}}}", "",
  };
  std::vector<SubtitleResult> out;
  for (size_t i = 0; i < n; ++i) {
    SubtitleResult r;
    r.index = static_cast<uint32_t>(i + 1);
    r.matched = i % 2 == 0;
    r.confidence = 0.5 + static_cast<double>(i % 7) / 20;
    r.source_text = texts[i % texts.size()] + "源" + std::to_string(i);
    r.corrected_text = texts[(i + 3) % texts.size()];
    r.diffs.push_back(DiffItem{"replace", texts[(i + 1) % texts.size()], "[", static_cast<uint32_t>(i), 3, "]\"提示"});
    if (i % 3 == 0) r.note = texts[(i + 5) % texts.size()];
    out.push_back(std::move(r));
  }
  return out;
}

// The slices' elements joined again, as the page joins the parsed lists.
std::string joined(const std::vector<std::string>& slices) {
  std::string out = "[";
  for (size_t k = 0; k < slices.size(); ++k) {
    if (k != 0) out += ',';
    out += slices[k].substr(1, slices[k].size() - 2);
  }
  return out + "]";
}

TEST(AnswerSlices, RecordsWrittenAsTextAreCutBetweenWholeRecords) {
  const std::string text = to_json_text(tricky_results(300));
  const Json whole = Json::parse(text);
  for (size_t max_bytes : {64, 1000, 4096, 50000}) {
    SCOPED_TRACE(max_bytes);
    const auto slices = slice_json_array(text, max_bytes);
    ASSERT_TRUE(slices.has_value());
    EXPECT_GT(slices->size(), 1u);
    Json parts = Json::array();
    for (const std::string& s : *slices) {
      const Json part = Json::parse(s, nullptr, false);
      ASSERT_TRUE(part.is_array()) << s;
      ASSERT_FALSE(part.empty());
      // Only a record larger than the limit makes a slice larger than it, and then alone.
      if (s.size() > max_bytes) {
        EXPECT_EQ(part.size(), 1u);
      }
      for (const Json& record : part) parts.push_back(record);
    }
    EXPECT_EQ(parts, whole);
    EXPECT_EQ(joined(*slices), text);  // byte for byte
  }
}

TEST(AnswerSlices, SpacesBetweenElementsAndNestedArraysAreKeptApart) {
  const std::string text = " [ [1, [2, \"]\"]] , {\"k\": [\"a,b\"]},\n \"x\\\\\" , null ,true, -1.5e3 ] \n";
  const auto slices = slice_json_array(text, 4);
  ASSERT_TRUE(slices.has_value());
  const std::vector<std::string> want = {"[[1, [2, \"]\"]]]", "[{\"k\": [\"a,b\"]}]", "[\"x\\\\\"]", "[null]",
                                         "[true]", "[-1.5e3]"};
  EXPECT_EQ(*slices, want);
  Json parts = Json::array();
  for (const std::string& s : *slices) parts.push_back(Json::parse(s)[0]);
  EXPECT_EQ(parts, Json::parse(text));
}

TEST(AnswerSlices, AnythingButOneWellFormedArrayStaysWhole) {
  const std::vector<std::string> whole = {
      "{\"subtitles\":[1,2,3],\"format\":\"SRT\"}",  // an object answer, even with a list inside
      "\"[1,2]\"", "42", "null", "", "   ",
      "[1,2", "[1,]", "[,1]", "[1,,2]", "[{]}", "[1]]", "[1] [2]", "[\"open]", "[\"a\\\"]",
  };
  for (const std::string& text : whole) EXPECT_FALSE(slice_json_array(text, 2).has_value()) << text;
}

TEST(AnswerSlices, EmptyAndSmallArraysMakeOneSlice) {
  EXPECT_EQ(slice_json_array("[]", 2), std::vector<std::string>{"[]"});
  EXPECT_EQ(slice_json_array(" [ ] ", 2), std::vector<std::string>{"[]"});
  EXPECT_EQ(slice_json_array("[1,2,3]", 100), std::vector<std::string>{"[1,2,3]"});
}

}  // namespace
}  // namespace lintora::shell
