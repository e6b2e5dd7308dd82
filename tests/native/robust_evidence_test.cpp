// How sure a robust placement is: difference kinds, numbers by value, traditional characters, and
// runs that respect paragraph ends and script nobody read, on small real-looking programmes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records.h"
#include "align/robust/robust_align.h"
#include "align/robust/robust_chars.h"
#include "align/robust/robust_evidence.h"
#include "align/utf8.h"

namespace lintora {
namespace {

std::vector<Subtitle> subtitles_of(const std::vector<std::string>& texts) {
  std::vector<Subtitle> subs;
  for (std::size_t i = 0; i < texts.size(); ++i)
    subs.push_back(Subtitle{static_cast<uint32_t>(i + 1), i * 1000, i * 1000 + 900, texts[i]});
  return subs;
}

bool selected(const SubtitleResult& r) { return r.matched && r.confidence >= 0.8 && !r.diffs.empty(); }

TEST(RobustEvidence, NearHomophones) {
  struct Case {
    const char* name;
    char32_t a, b;
    bool near;
  };
  const Case cases[] = {
      {"zh against z", U'知', U'资', true},     // zhi / zi
      {"ch against c", U'吃', U'刺', true},     // chi / ci
      {"sh against s", U'身', U'森', true},     // shen / sen
      {"n against l", U'年', U'连', true},      // nian / lian
      {"an against ang", U'安', U'昂', true},   // an / ang
      {"en against eng", U'真', U'争', true},   // zhen / zheng, zh/z too
      {"in against ing", U'心', U'星', true},   // xin / xing
      {"traditional reads as simplified", U'聲', U'身', true},  // sheng / shen
      {"other initial", U'天', U'先', false},   // tian / xian
      {"other final", U'外', U'谓', false},     // wai / wei
      {"the same character", U'年', U'年', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(near_homophone(c.a, c.b), c.near);
    EXPECT_EQ(near_homophone(c.b, c.a), c.near);
  }
}

TEST(RobustEvidence, NumberValues) {
  struct Case {
    const char32_t* text;
    const char* value;  // nullptr: not a number
  };
  const Case cases[] = {
      {U"2024", "2024"},          {U"二零二四", "2024"},   {U"二〇二四", "2024"},  // years digit by digit
      {U"12", "12"},              {U"十二", "12"},         {U"一十二", "12"},
      {U"3000", "3000"},          {U"三千", "3000"},       {U"3千", "3000"},
      {U"一百四十五", "145"},     {U"二十六", "26"},       {U"三千零五十", "3050"},
      {U"三十万", "300000"},      {U"两", "2"},            {U"零", "0"},
      {U"13.5", "13.5"},          {U"十三点五", "13.5"},   {U"九十六点二五", "96.25"},
      {U"五.", "5"},  // a full stop after a number is the sentence's
      {U"百分之五", "5%"},        {U"5%", "5%"},           {U"５％", "5%"},
      {U"百分之二十点五", "20.5%"}, {U"百分之", nullptr},
      {U"", nullptr},             {U"十a", nullptr},       {U"一点二点三", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    const auto v = number_value(c.text);
    if (c.value == nullptr) {
      EXPECT_FALSE(v.has_value());
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(*v, c.value);
    }
  }
}

TEST(RobustEvidence, PairKinds) {
  EXPECT_EQ(classify_pair(U'里', U'裏'), PairKind::kEqual);
  EXPECT_EQ(classify_pair(U'2', U'二'), PairKind::kEqual);
  EXPECT_EQ(classify_pair(U'吴', U'无'), PairKind::kHomophone);
  EXPECT_EQ(classify_pair(U'穩', U'聞'), PairKind::kHomophone);  // traditional, wen
  EXPECT_EQ(classify_pair(U'常', U'藏'), PairKind::kNearHomophone);
  EXPECT_EQ(classify_pair(U'己', U'巳'), PairKind::kLookAlike);
  EXPECT_EQ(classify_pair(U'外', U'谓'), PairKind::kOther);
  EXPECT_TRUE(is_filler(U'嗯'));
  EXPECT_TRUE(is_filler(U'啊'));
  EXPECT_FALSE(is_filler(U'的'));
}

TEST(RobustEvidence, FirmPlacementWeighsDifferencesByKind) {
  LineEvidence ev;
  ev.content = 9;
  ev.cost = 2.4;  // one homophone, two other characters
  ev.equal = 6;
  ev.sound = 1;
  ev.other = 2;
  EXPECT_NEAR(evidence_confidence(ev, false), 1 - 2.4 / 9, 1e-12);
  EXPECT_GE(evidence_confidence(ev, true), 0.8);
  // a rewording shares too little with its run, however firmly it is placed
  LineEvidence reworded;
  reworded.content = 9;
  reworded.cost = 5;
  reworded.equal = 4;
  reworded.other = 5;
  EXPECT_LT(evidence_confidence(reworded, true), 0.8);
  // a line of homophones is misheard, not reworded
  LineEvidence misheard;
  misheard.content = 8;
  misheard.cost = 6 * 0.4 + 1;
  misheard.equal = 1;
  misheard.sound = 6;
  misheard.other = 1;
  EXPECT_LT(evidence_confidence(misheard, false), 0.8);
  EXPECT_GE(evidence_confidence(misheard, true), 0.8);
}

// A news script read line by line; the middle line is the real recognition of 无冕之王的称谓落在.
const char* kNewsScript =
    "记者从有关方面获悉今年的评选活动已经结束\n"
    "新闻工作者素有无冕之王的称谓落在每个人肩上的责任却很重\n"
    "主办方表示明年还将继续举办\n";

TEST(RobustEvidence, FirmlyPlacedLineWithSeveralRecognitionErrorsIsSelected) {
  const auto subs = subtitles_of({"记者从有关方面获悉", "今年的评选活动已经结束", "新闻工作者素有", "吴敏之王的称外落在",
                                  "每个人肩上的责任却很重", "主办方表示明年还将继续举办"});
  const auto results = run_robust_align(subs, kNewsScript, true);
  ASSERT_EQ(results.size(), subs.size());
  const SubtitleResult& r = results[3];
  EXPECT_TRUE(r.matched);
  EXPECT_EQ(r.source_text, "无冕之王的称谓落在");
  EXPECT_GE(r.confidence, 0.8);
  EXPECT_TRUE(selected(r));
  for (std::size_t i : {0u, 1u, 2u, 4u, 5u}) EXPECT_FALSE(selected(results[i])) << i;  // read as written
}

TEST(RobustEvidence, LineWithoutNeighboursKeepsTheCostMeasure) {
  // The same line alone: nothing shows that the run is what was read, so three differences in nine
  // characters keep it below the default cut.
  const auto results = run_robust_align(subtitles_of({"吴敏之王的称外落在"}), kNewsScript, true);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_LT(results[0].confidence, 0.8);
}

TEST(RobustEvidence, NumbersComparedByValue) {
  const char* script =
      "国家统计局今天发布数据\n"
      "二零二四年全国粮食产量再创新高\n"
      "其中十二个省份增产超过三千万吨\n"
      "单产提高百分之五\n";
  const auto subs = subtitles_of({"国家统计局今天发布数据", "2024年全国粮食产量再创新高", "其中12个省份增产超过3000万吨",
                                  "单产提高5%"});
  const auto results = run_robust_align(subs, script, true);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_DOUBLE_EQ(results[3].confidence, 1.0);
  EXPECT_EQ(results[3].corrected_text, "单产提高百分之五");
  // equal values cost nothing: confidence 1, and the proposal is the script's own form
  EXPECT_DOUBLE_EQ(results[1].confidence, 1.0);
  EXPECT_EQ(results[1].corrected_text, "二零二四年全国粮食产量再创新高");
  EXPECT_DOUBLE_EQ(results[2].confidence, 1.0);
  EXPECT_EQ(results[2].corrected_text, "其中十二个省份增产超过三千万吨");
  EXPECT_TRUE(selected(results[1]));
  EXPECT_TRUE(selected(results[2]));
  // a different value is a real difference
  const auto other = run_robust_align(subtitles_of({"国家统计局今天发布数据", "2023年全国粮食产量再创新高",
                                                    "其中十二个省份增产超过三千万吨"}),
                                      script, true);
  EXPECT_LT(other[1].confidence, 1.0);
}

TEST(RobustEvidence, TraditionalScriptAndSimplifiedSubtitles) {
  const char* script =
      "這項運動不僅是我一個人的事情\n"
      "瓦爾茲從一輛勞斯萊斯裏走出來\n"
      "記者從現場發回報道\n";
  // simplified recognition of a traditional script, with one homophone (艺 for 一)
  const auto subs = subtitles_of({"这项运动不仅是我一个人的事情", "瓦尔兹从艺辆劳斯莱斯里走出来", "记者从现场发回报道"});
  const auto results = run_robust_align(subs, script, true);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_DOUBLE_EQ(results[0].confidence, 1.0);  // the same words in the other script
  EXPECT_EQ(results[0].corrected_text, "這項運動不僅是我一個人的事情");  // the script's own form
  EXPECT_EQ(results[1].source_text, "瓦爾茲從一輛勞斯萊斯裏走出來");
  EXPECT_GE(results[1].confidence, 0.8);
  bool homophone_hint = false;
  for (const DiffItem& d : results[1].diffs) homophone_hint = homophone_hint || (d.sub_char == "艺" && d.hint == "疑似同音");
  EXPECT_TRUE(homophone_hint);
}

TEST(RobustEvidence, LeftoverBeforeAParagraphEndStaysInItsParagraph) {
  // The recogniser lost the 呢 that ends the first paragraph: it belongs to the first line, and the
  // second line's run starts with the second paragraph.
  const char* script =
      "我们今天要讨论的问题呢\n"
      "资本市场正在发生深刻的变化\n"
      "投资者需要更多的耐心\n";
  const auto subs = subtitles_of({"我们今天要讨论的问题", "资本市场正在发生深刻的变化", "投资者需要更多的耐心"});
  const auto results = run_robust_align(subs, script, true);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1].source_text, "资本市场正在发生深刻的变化");
  EXPECT_FALSE(selected(results[1]));
  EXPECT_EQ(results[0].source_text, "我们今天要讨论的问题呢");
}

TEST(RobustEvidence, LineNextToAnAdLibTakesNothingOfTheUnreadScript) {
  // The speaker said something else instead of the second paragraph: the ad-lib is left alone and
  // the line after it does not take characters of the unread script.
  const char* script =
      "今年一季度全市经济运行总体平稳\n"
      "工业增加值同比增长百分之六点五跌幅收窄\n"
      "消费市场持续回暖\n"
      "令很多金融机构对公租房望而却步\n";
  const auto subs = subtitles_of({"今年一季度全市经济运行总体平稳", "大家好欢迎收看今天的节目", "消费市场持续回暖",
                                  "令很多金融机构对公租房望而却步"});
  const auto results = run_robust_align(subs, script, true);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_FALSE(selected(results[1]));
  EXPECT_LT(results[1].matched ? results[1].confidence : 0.0, 0.8);
  EXPECT_EQ(results[2].source_text, "消费市场持续回暖");
  EXPECT_EQ(results[0].source_text, "今年一季度全市经济运行总体平稳");
  for (const SubtitleResult& r : results) EXPECT_FALSE(selected(r));
}

TEST(RobustEvidence, LeftOutLineOfNearHomophonesFillsTheGapItWasReadFrom) {
  // Six near-homophones (ch/c, sh/s, en/eng, zh/z, n/l) cost a full character each, so placement
  // leaves the line out; the script between its read neighbours is its length, and its differences
  // are a recogniser's. An ad-lib in the same place is left alone.
  const char* script =
      "国家统计局今天发布数据\n"
      "城市人口正逐年增长\n"
      "农村人口继续减少\n";
  const auto results = run_robust_align(subtitles_of({"国家统计局今天发布数据", "层四仍口怎足连增长", "农村人口继续减少"}),
                                        script, true);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[1].matched);
  EXPECT_EQ(results[1].source_text, "城市人口正逐年增长");
  EXPECT_GE(results[1].confidence, 0.8);
  const auto ad_lib = run_robust_align(subtitles_of({"国家统计局今天发布数据", "大家好欢迎收看节目", "农村人口继续减少"}),
                                       script, true);
  EXPECT_FALSE(ad_lib[1].matched);
  EXPECT_FALSE(selected(ad_lib[1]));
  EXPECT_FALSE(selected(ad_lib[0]));
  EXPECT_FALSE(selected(ad_lib[2]));
}

TEST(RobustEvidence, RunsKeepPunctuationOnTheSideItBelongsTo) {
  // The middle line is left out by placement and fills the gap between its read neighbours; the 。
  // (or closing quote) that ends the first sentence stays with the first line, an opening quote goes
  // with the text it opens.
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> runs;  // every line's source text
  };
  const Case cases[] = {
      {"sentence end before a paragraph end", "国家统计局今天发布数据。\n城市人口正逐年增长。\n农村人口继续减少。\n",
       {"国家统计局今天发布数据。", "城市人口正逐年增长。", "农村人口继续减少。"}},
      {"sentence end inside a paragraph", "国家统计局今天发布数据。城市人口正逐年增长。农村人口继续减少。",
       {"国家统计局今天发布数据。", "城市人口正逐年增长。", "农村人口继续减少。"}},
      {"comma and quotes", "国家统计局今天发布数据，“城市人口正逐年增长”，农村人口继续减少。",
       {"国家统计局今天发布数据，", "“城市人口正逐年增长”，", "农村人口继续减少。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto results =
        run_robust_align(subtitles_of({"国家统计局今天发布数据", "层四仍口怎足连增长", "农村人口继续减少"}), c.script, true);
    ASSERT_EQ(results.size(), c.runs.size());
    for (std::size_t k = 0; k < c.runs.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(results[k].source_text, c.runs[k]);
      EXPECT_TRUE(results[k].matched);
    }
    EXPECT_GE(results[1].confidence, 0.8);
  }
}

TEST(RobustEvidence, LatinWordOfTheScriptThatTheRecogniserDroppedOrSpeltInCharacters) {
  // A Mandarin recogniser writes no Latin letters: it drops a word such as "Odessa" or writes
  // characters of its sound (佛特利 for FortLee). The word is one difference, the line keeps it in
  // its run, and the proposal is the script's.
  struct Case {
    const char* name;
    std::string line, run;
  };
  const Case cases[] = {
      {"word dropped", "对敖德萨的央行金库展开刑事调查", "对敖德萨Odessa的央行金库展开刑事调查，"},
      {"word dropped beside a dropped character", "今天就来教你如何选购无线耳机", "今天ZOL就来教你如何让选购无线耳机。"},
      {"word written in characters", "以致他们为报复佛特利市的警察", "以致他们为报复FortLee市的警察。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = "乌克兰检方周三宣布，\n" + c.run + "\n结果发现金库里全是镀了金的铅块。\n";
    const auto results =
        run_robust_align(subtitles_of({"乌克兰检方周三宣布", c.line, "结果发现金库里全是镀了金的铅块"}), script, true);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[1].source_text, c.run);
    EXPECT_EQ(results[1].corrected_text, c.run);
    EXPECT_TRUE(selected(results[1])) << results[1].confidence;
    // the neighbours keep their own words
    EXPECT_EQ(results[0].source_text, "乌克兰检方周三宣布，");
    EXPECT_EQ(results[2].source_text, "结果发现金库里全是镀了金的铅块。");
  }
  // A line that says nothing of the word's sound is no transliteration: it stays below the cut.
  const std::string script = "乌克兰检方周三宣布，\n以致他们为报复FortLee市的警察。\n结果发现金库里全是镀了金的铅块。\n";
  const auto reworded =
      run_robust_align(subtitles_of({"乌克兰检方周三宣布", "大家好欢迎收看今天的节目", "结果发现金库里全是镀了金的铅块"}),
                       script, true);
  EXPECT_FALSE(selected(reworded[1]));
}

TEST(RobustEvidence, AdLibBesideUnreadScriptStaysBelowTheCut) {
  // An ad-lib that happens to share a few sounds with the script it replaced, inside one paragraph:
  // its neighbours do not join it, so its differences are weighed by cost alone.
  const char* script = "他说这次比赛的结果让人十分意外不过球队已经尽力了下一场会更好\n";
  const auto subs = subtitles_of({"他说这次比赛的结果", "让人时分以外我们都没想到", "下一场会更好"});
  const auto results = run_robust_align(subs, script, true);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_LT(results[1].matched ? results[1].confidence : 0.0, 0.8);
  EXPECT_FALSE(selected(results[1]));
  EXPECT_FALSE(selected(results[2]));
}

}  // namespace
}  // namespace lintora
