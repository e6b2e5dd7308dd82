// The alignment run: anchors, start estimation, boundary refinement, final matching and results.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "align/exact/align_engine.h"
#include "align/kernels/char_align.h"
#include "align/char_classes.h"
#include "align/normalize.h"

namespace lintora {

// Google Test finds this overload by argument-dependent lookup and uses it to print DiffItem
// values in failure messages: the kind, both characters, both positions and the hint.
void PrintTo(const DiffItem& d, std::ostream* os) {
  *os << "{" << d.diff_type << " '" << d.sub_char << "' '" << d.src_char << "' " << d.pos_sub << " " << d.pos_src
      << " '" << d.hint << "'}";
}

namespace {

// Numbers the entries 1, 2, 3… in list order and leaves the two middle fields at 0; the
// single-subtitle table relies on this when it checks that each result's index is 1.
std::vector<Subtitle> subtitles_of(const std::vector<std::string>& texts) {
  std::vector<Subtitle> subs;
  uint32_t index = 1;
  for (const std::string& t : texts) subs.push_back({index++, 0, 0, t});
  return subs;
}

// Runs prepare_subtitle on each text so that the stage functions can be called directly, without
// going through run_exact_align.
std::vector<PreparedSubtitle> prepared(const std::vector<std::string>& texts) {
  std::vector<PreparedSubtitle> out;
  for (const std::string& t : texts) out.push_back(prepare_subtitle(t));
  return out;
}

// Concatenates n copies of s; an n of 0 or less gives the empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

struct RunCase {
  const char* name;
  std::string subtitle;
  std::string source;
  bool flag;
  SubtitleResult expected;
};

TEST(RunAlign, SingleSubtitleOutcomes) {
  // Diff positions are UTF-8 byte offsets, so the fifth CJK character sits at 4 × 3 = 12.
  // Confidence falls by 0.4 for a homophone replace and by 1 for any other edit, divided by the
  // subtitle's non-space character count: 1 − 0.4/10, 1 − 2/8 = 0.75, 1 − 4/8 = 0.5. The 'ab'
  // against 'xyz' row has three edits on two characters and still shows 0, so the value does not
  // go below 0.
  const RunCase cases[] = {
      {"text equals the source", "今天天气很好", "今天天气很好", true,
       {1, true, 1.0, "今天天气很好", "今天天气很好", {}, "高置信"}},
      {"full-width against ASCII comma, flag on", "你好，世界", "你好,世界", true,
       {1, true, 1.0, "你好,世界", "你好,世界", {{"punct", "，", ",", 6, 6, ""}}, "高置信"}},
      {"full-width against ASCII comma, flag off", "你好，世界", "你好,世界", false,
       {1, true, 1.0, "你好,世界", "你好,世界", {}, "高置信"}},
      {"one homophone in ten", "我们明天在来这里看看", "我们明天再来这里看看", true,
       {1, true, 1.0 - 0.4 / 10, "我们明天再来这里看看", "我们明天再来这里看看",
        {{"replace", "在", "再", 12, 12, "疑似同音"}}, "高置信"}},
      {"one unrelated character in ten", "我们明天左来这里看看", "我们明天再来这里看看", true,
       {1, true, 1.0 - 1.0 / 10, "我们明天再来这里看看", "我们明天再来这里看看",
        {{"replace", "左", "再", 12, 12, ""}}, "高置信"}},
      {"end snapped past the full stop, rebuilt on two lines", "今天天气\n很好", "今天天气很好。", true,
       {1, true, 1.0 - 1.0 / 6, "今天天气很好。", "今天天气\n很好。", {{"insert", "", "。", 19, 18, ""}}, "高置信"}},
      {"second line counted 0 takes the rest", "abcdefgh\n", "abcdefghij", true,
       {1, true, 0.75, "abcdefghij", "abcdefgh\nij", {{"insert", "", "i", 9, 8, ""}, {"insert", "", "j", 9, 9, ""}},
        "中置信"}},
      {"start four after the range start snaps to it", "abcdefgh", "wxyzabcdefgh", true,
       {1, true, 0.5, "wxyzabcdefgh", "wxyzabcdefgh",
        {{"insert", "", "w", 0, 0, ""}, {"insert", "", "x", 0, 1, ""}, {"insert", "", "y", 0, 2, ""},
         {"insert", "", "z", 0, 3, ""}},
        "低置信，建议人工确认"}},
      {"start five after the range start stays", "abcdefgh", "vwxyzabcdefgh", true,
       {1, true, 1.0, "abcdefgh", "abcdefgh", {}, "高置信"}},
      {"end four before the range end snaps to it", "abcdefgh", "abcdefghwxyz", true,
       {1, true, 0.5, "abcdefghwxyz", "abcdefghwxyz",
        {{"insert", "", "w", 8, 8, ""}, {"insert", "", "x", 8, 9, ""}, {"insert", "", "y", 8, 10, ""},
         {"insert", "", "z", 8, 11, ""}},
        "低置信，建议人工确认"}},
      {"end five before the range end stays", "abcdefgh", "abcdefghvwxyz", true,
       {1, true, 1.0, "abcdefgh", "abcdefgh", {}, "高置信"}},
      {"white space inside the run is kept", "今天 天气", "x 今天\n天气 y", true,
       {1, true, 0.5, "x 今天\n天气 y", "x 今天\n天气 y",
        {{"insert", "", "x", 0, 0, ""}, {"insert", "", "y", 13, 16, ""}}, "低置信，建议人工确认"}},
      {"a whole range is searched", "我们", repeat("x", 100) + "我们" + repeat("y", 100), true,
       {1, true, 1.0, "我们", "我们", {}, "高置信"}},
      {"two homophones but no equal character: not matched", "在以", "再已", true,
       {1, false, 1.0 - 0.8 / 2, "再已", "再已",
        {{"replace", "在", "再", 0, 0, "疑似同音"}, {"replace", "以", "已", 3, 3, "疑似同音"}},
        "未匹配到原文，未修正（低置信）"}},
      {"nothing alike in a short source: aligned at confidence 0", "ab", "xyz", true,
       {1, false, 0.0, "xyz", "xyz",
        // equal sums prefer the pair, so the unmatched source character comes first
        {{"insert", "", "x", 0, 0, ""}, {"replace", "a", "y", 0, 1, ""}, {"replace", "b", "z", 1, 2, ""}},
        "未匹配到原文，未修正（低置信）"}},
      {"nothing alike in a long source: the match is empty", "ab", "xyzxyzxyz", true,
       {1, false, 0, "", "ab", {}, "匹配区间为空"}},
      {"only white space", " \n\u3000", "今天", true, {1, false, 0, "", " \n\u3000", {}, "空字幕，跳过"}},
      {"empty source", "今天", "", true, {1, false, 0, "", "今天", {}, "区间为空，未匹配"}},
      {"white-space source", "今天", " \n ", true, {1, false, 0, "", "今天", {}, "区间为空，未匹配"}},
  };
  // SCOPED_TRACE puts the row name on each failure. ASSERT_EQ ends the whole test, because got[0]
  // would be out of range when there is no result.
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SubtitleResult> got = run_exact_align(subtitles_of({c.subtitle}), c.source, c.flag);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].matched, c.expected.matched);
    // The comparison is exact, not approximate, so each expected value is written as the same
    // arithmetic expression as the engine's result, for example 1.0 - 0.4 / 10.
    EXPECT_EQ(got[0].confidence, c.expected.confidence);
    EXPECT_EQ(got[0].source_text, c.expected.source_text);
    EXPECT_EQ(got[0].corrected_text, c.expected.corrected_text);
    EXPECT_EQ(got[0].diffs, c.expected.diffs);
    EXPECT_EQ(got[0].note, c.expected.note);
    EXPECT_EQ(got[0].index, 1u);
  }
}

// In code points, the comma is at 6, '我' at 7, '散' at 12 and '。' at 15, in a source of 16.
// Refinement appends 16 as the closing boundary, so the first range takes the comma and the last
// range takes the full stop.
TEST(RunAlign, ThreeSubtitlesTakeTheFollowingPunctuation) {
  std::vector<std::string> texts = {"今天天气很好", "我们去公园", "散步吧"};
  const std::string source = "今天天气很好，我们去公园散步吧。";
  PreparedSource src = prepare_source(source);
  std::vector<PreparedSubtitle> subs = prepared(texts);
  DpWorkspace ws;
  std::vector<size_t> starts = estimate_starts(src, subs, ws);
  EXPECT_EQ(starts, (std::vector<size_t>{0, 7, 12}));
  EXPECT_EQ(refine_boundaries(src, subs, starts, ws), (std::vector<size_t>{0, 7, 12, 16}));

  std::vector<SubtitleResult> got = run_exact_align(subtitles_of(texts), source, true);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].confidence, 1.0 - 1.0 / 6);
  EXPECT_EQ(got[0].source_text, "今天天气很好，");
  // The inserted comma is at byte 18, which is six CJK characters of three bytes each, in both
  // texts.
  EXPECT_EQ(got[0].diffs, (std::vector<DiffItem>{{"insert", "", "，", 18, 18, ""}}));
  EXPECT_EQ(got[1].confidence, 1.0);
  EXPECT_EQ(got[1].source_text, "我们去公园");
  EXPECT_TRUE(got[1].diffs.empty());
  EXPECT_EQ(got[2].confidence, 1.0 - 1.0 / 3);
  // The same value is checked again with a tolerance against 2/3, which confirms that the exact
  // form above equals it.
  EXPECT_DOUBLE_EQ(got[2].confidence, 2.0 / 3);
  EXPECT_EQ(got[2].note, "中置信");
  EXPECT_EQ(got[2].source_text, "散步吧。");
}

// An index is copied from the input even when it repeats or goes down. An entry that is only white
// space still gets a result in its own place, and an empty list gives no results.
TEST(RunAlign, ResultsKeepOrderAndIndex) {
  std::vector<Subtitle> subs = {{7, 0, 0, "abc"}, {7, 0, 0, "  "}, {3, 0, 0, "def"}};
  std::vector<SubtitleResult> got = run_exact_align(subs, "abcdef", true);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].index, 7u);
  EXPECT_EQ(got[1].index, 7u);
  EXPECT_EQ(got[1].note, "空字幕，跳过");
  EXPECT_EQ(got[2].index, 3u);
  EXPECT_TRUE(run_exact_align({}, "abc", true).empty());
}

TEST(RunAlign, MoreSubtitlesThanSource) {
  // Estimated starts run past the two source characters (0, 1, 2, 3), so entries three and four
  // get empty ranges. The blank fifth entry is reported as skipped rather than as an empty range.
  std::vector<SubtitleResult> got = run_exact_align(subtitles_of({"a", "b", "c", "d", " "}), "ab", true);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].source_text, "a");
  EXPECT_EQ(got[1].source_text, "b");
  EXPECT_EQ(got[2].note, "区间为空，未匹配");
  EXPECT_EQ(got[3].note, "区间为空，未匹配");
  EXPECT_EQ(got[4].note, "空字幕，跳过");
}

// Counts non-space characters on each subtitle line and puts a break before the next counted
// source character once that count is reached. White space after the last counted character stays
// on the earlier line, and the break is always a single line feed. A line counted 0 is never full,
// so it takes everything that is left. The same happens to the last line.
TEST(LayOutOnLines, Cases) {
  struct Case {
    const char* name;
    std::string subtitle, source, expected;
  };
  const Case cases[] = {
      {"one line: the run as it is", "今天天气很好", "今天天气很好。", "今天天气很好。"},
      {"last line takes the rest", "今天天气\n很好", "今天天气很好。", "今天天气\n很好。"},
      {"counts skip white space", "今 天\n天气", "今天天气", "今天\n天气"},
      {"white space in the run is copied and does not count", "ab\ncd", "a b\tc d", "a b\t\nc d"},
      {"line counted 0 is never full", "ab\n\ncd", "abxcd", "ab\nxcd"},
      {"line counted 0 first", "\nab", "abc", "abc"},
      {"trailing line feed", "abcdefgh\n", "abcdefghij", "abcdefgh\nij"},
      {"all lines empty", "\n\n", "abc", "abc"},
      {"three lines", "a\nb\nc", "xyzw", "x\ny\nzw"},
      {"carriage return is white space", "ab\r\ncd", "abcd", "ab\ncd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lay_out_on_lines(c.subtitle, c.source), c.expected);
  }
}

// Copies a u32string into the vector form that find_anchors takes.
std::vector<char32_t> folded_view(const std::u32string& s) { return std::vector<char32_t>(s.begin(), s.end()); }

// Filler that holds none of the subtitle's grams.
std::string filler(size_t n) { return std::string(n, 'z'); }

// Example for the first row: 'abcd' at 10 is one candidate, and 35..39 give five, one per gram.
// The gap 35 − 10 = 25 starts a new cluster, so the five-candidate cluster at 35 comes first.
TEST(FindAnchors, ClustersAndWindow) {
  const std::u32string sub = U"abcdefgh";  // grams abcd bcde cdef defg efgh; window cursor - 8 .. cursor + 120
  struct Case {
    const char* name;
    std::string source;
    size_t cursor;
    std::vector<size_t> expected;
  };
  const Case cases[] = {
      {"larger cluster first", filler(10) + "abcd" + filler(21) + "abcdefgh", 0, {35, 10}},
      {"gap of 24 stays in one cluster", filler(10) + "abcd" + filler(20) + "abcdefgh", 0, {10}},
      {"position not corrected by the gram's offset", filler(10) + "efgh", 0, {10}},
      {"equal counts by position, at most four",
       filler(140) + "abcd" + filler(21) + "efgh" + filler(21) + "abcd" + filler(21) + "cdef" + filler(21) + "bcde",
       130, {140, 165, 190, 215}},
      {"eight before the cursor is inside", filler(12) + "abcd", 20, {12}},
      {"nine before the cursor is outside", filler(11) + "abcd", 20, {}},
      {"cursor plus 120 is inside", filler(125) + "abcd", 5, {125}},
      {"cursor plus 121 is outside", filler(126) + "abcd", 5, {}},
      {"only the first twelve characters give grams", "mnopqrstuvwx", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedSource src = prepare_source(c.source);
    EXPECT_EQ(find_anchors(src, std::vector<char32_t>(sub.begin(), sub.end()), c.cursor), c.expected);
  }
  // Longer subtitles widen the window to four times their length.
  PreparedSource far = prepare_source(filler(150) + "abcd");
  // Thirty-eight characters give 4 × 38 = 152, which is larger than 120, so the gram at 150 is
  // inside the window.
  std::u32string long_sub = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL";  // 38 characters: window to 152
  EXPECT_EQ(find_anchors(far, folded_view(long_sub), 0), (std::vector<size_t>{150}));
  // Grams come only from the first twelve subtitle characters. 'ijkl' ends at index 11 and is
  // found; 'jklm' would need index 12 and is not.
  PreparedSource twelve = prepare_source(filler(20) + "ijkl");
  EXPECT_EQ(find_anchors(twelve, folded_view(U"abcdefghijklm"), 0), (std::vector<size_t>{20}));
  EXPECT_EQ(find_anchors(twelve, folded_view(U"abcdefghijkl"), 0), (std::vector<size_t>{20}));
  EXPECT_EQ(find_anchors(prepare_source(filler(20) + "jklm"), folded_view(U"abcdefghijklm"), 0),
            (std::vector<size_t>{}));
}

// Third row: 'cdefghij' forms one cluster at 2, which is before the cursor 4. Because anchors were
// found, the windowed fallback is not tried, and the start stays at the cursor. 'xy' has fewer
// than four characters, so it gets no anchors. Its window then runs from the cursor 1 to 1 + 2·2 +
// 80 = 85.
TEST(EstimateStarts, Rules) {
  struct Case {
    const char* name;
    std::vector<std::string> subs;
    std::string source;
    std::vector<size_t> expected;
  };
  const Case cases[] = {
      {"first subtitle starts at 0 whatever it holds", {"qrst", "abcd"}, "xxxxxxxxxxqrstabcd", {0, 14}},
      {"empty subtitle takes the cursor without moving it", {"a", " ", "", "efgh"}, "abcdefgh", {0, 1, 1, 4}},
      {"anchor before the cursor: not found, no further search", {"a", "efgh", "cdefghij"},
       "abcdefghijklmnopqrstuvwxyz", {0, 4, 4}},
      {"short subtitles search 2L + 80 from the cursor", {"a", "xy"}, filler(70) + "xy", {0, 70}},
      {"short subtitles see nothing past the window", {"a", "xy"}, filler(90) + "xy", {0, 1}},
      {"starts run past the end of the source", {"a", "b", "c", "d"}, "ab", {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedSource src = prepare_source(c.source);
    std::vector<PreparedSubtitle> subs = prepared(c.subs);
    DpWorkspace ws;
    EXPECT_EQ(estimate_starts(src, subs, ws), c.expected);
  }
}

TEST(RefineBoundaries, NextCharacterCheckBreaksTies) {
  // At 2 and at 3 both sides cost 1 in total; at 2 the source's next character begins "cd".
  PreparedSource src = prepare_source("abxcd");
  std::vector<PreparedSubtitle> subs = prepared({"ab", "cd"});
  DpWorkspace ws;
  std::vector<size_t> starts = estimate_starts(src, subs, ws);
  EXPECT_EQ(starts, (std::vector<size_t>{0, 3}));
  EXPECT_EQ(refine_boundaries(src, subs, starts, ws), (std::vector<size_t>{0, 2, 5}));
  // The check is off when the source character at the boundary is punctuation.
  PreparedSource punct = prepare_source("ab,cd");
  std::vector<size_t> starts2 = estimate_starts(punct, subs, ws);
  // With no bonus the costs and counts tie. The offset that is tried first, 0, keeps the boundary
  // at 3.
  EXPECT_EQ(refine_boundaries(punct, subs, starts2, ws), (std::vector<size_t>{0, 3, 5}));
}

// ---- The same stages written plainly from the rules, one table per window and per range, to check
// the shared tables and memos of the engine on many random inputs.

std::vector<char32_t> slice(const std::vector<char32_t>& s, size_t from, size_t to) {
  // Copies the half-open range [from, to); callers must keep from ≤ to ≤ size.
  return std::vector<char32_t>(s.begin() + from, s.begin() + to);
}

std::vector<size_t> plain_anchors(const std::vector<char32_t>& s, const std::vector<char32_t>& t, size_t cursor) {
  const size_t l = t.size();
  if (l < 4) return {};
  std::vector<size_t> cands;
  // hi may run past the source; the loop condition stops where fewer than four characters remain.
  const size_t lo = cursor >= 8 ? cursor - 8 : 0, hi = cursor + std::max<size_t>(4 * l, 120);
  for (size_t p = lo; p <= hi && p + 4 <= s.size(); ++p) {
    // Gram starts k run up to min(l, 12) − 4, so only the first twelve characters contribute.
    for (size_t k = 0; k + 4 <= std::min<size_t>(l, 12); ++k) {
      if (std::equal(t.begin() + k, t.begin() + k + 4, s.begin() + p)) {
        cands.push_back(p);
        // A position is recorded once, even when several grams match there.
        break;
      }
    }
  }
  std::vector<std::pair<size_t, size_t>> clusters;  // (first, count)
  for (size_t k = 0; k < cands.size(); ++k) {
    // The gap is measured from the previous candidate, not from the cluster's first one.
    // Candidates that are each less than 25 apart therefore chain into one cluster.
    if (k == 0 || cands[k] - cands[k - 1] >= 25) {
      clusters.push_back({cands[k], 0});
    }
    ++clusters.back().second;
  }
  // The stable sort keeps position order among clusters with equal counts, which the 'at most
  // four' row checks.
  std::stable_sort(clusters.begin(), clusters.end(), [](auto& x, auto& y) { return x.second > y.second; });
  std::vector<size_t> out;
  for (size_t k = 0; k < clusters.size() && k < 4; ++k) out.push_back(clusters[k].first);
  return out;
}

std::vector<size_t> plain_starts(const std::vector<char32_t>& s, const std::vector<std::vector<char32_t>>& subs) {
  const size_t ls = s.size();
  std::vector<size_t> starts;
  size_t cursor = 0;
  // The cursor is the earliest start allowed for the next subtitle. Each start found pushes it
  // forward by at least one.
  for (size_t i = 0; i < subs.size(); ++i) {
    if (i == 0) {
      starts.push_back(0);
      cursor = 1;
      continue;
    }
    const auto& t = subs[i];
    if (t.empty()) {
      starts.push_back(cursor);
      continue;
    }
    std::optional<size_t> start;
    std::optional<double> taken;
    std::vector<size_t> anchors = plain_anchors(s, t, cursor);
    for (size_t a : anchors) {
      // Anchors before the cursor are skipped but still count as found, so the fallback below is
      // not reached.
      if (a < cursor) continue;
      size_t end = std::min(ls, a + t.size() + 30);
      if (cursor >= end) continue;
      auto m = fit_search(t, slice(s, cursor, end));
      // Only a strictly lower cost replaces the choice, so on equal costs the earlier anchor in
      // cluster order wins.
      if (m && (!taken || m->cost < *taken)) {
        taken = m->cost;
        start = cursor + m->start;
      }
    }
    // The fallback runs only when there were no anchors at all. If it also finds nothing, the
    // start is the cursor.
    if (anchors.empty()) {
      size_t w = std::min(ls, cursor), end = std::min(ls, w + 2 * t.size() + 80);
      if (cursor < end) {
        auto m = fit_search(t, slice(s, w, end));
        if (m) start = w + m->start;
      }
    }
    starts.push_back(start.value_or(cursor));
    // The cursor can pass the source length, which gives later subtitles starts beyond the end.
    cursor = std::max(cursor + 1, starts.back());
  }
  return starts;
}

// Returns the equal count and cost for aligning t against s[x, min(y, ls)). An empty subtitle, a
// start past the end or an empty range scores 0 equal at a cost of 1e9, which makes it the worst
// candidate.
std::pair<size_t, double> plain_score(const std::vector<char32_t>& s, const std::vector<char32_t>& t, size_t x,
                                      size_t y) {
  if (x < s.size() && !t.empty() && y > x) {
    Alignment a = align_chars(t, slice(s, x, std::min(y, s.size())));
    return {equal_count(a.ops), a.cost};
  }
  return {0, 1e9};
}

std::vector<size_t> plain_refine(const std::vector<char32_t>& s, const std::vector<std::vector<char32_t>>& subs,
                                 std::vector<size_t> b) {
  const size_t n = subs.size(), ls = s.size();
  // The source length becomes the final boundary, so subtitle k always has the range b[k]..b[k+1].
  b.push_back(ls);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 1; k < n; ++k) {
      // A boundary may move between one past its predecessor and one before its successor. hi is
      // raised to lo when that range is empty, and a successor of 0 is not decremented, which
      // keeps the unsigned value from wrapping.
      size_t lo = b[k - 1] + 1, hi = std::max(b[k + 1] == 0 ? 0 : b[k + 1] - 1, lo);
      size_t c0 = std::clamp(b[k], lo, hi), best = c0, best_equal = 0;
      double best_cost = 1e9;
      for (int off : {0, -1, 1}) {
        size_t c = std::clamp<size_t>(c0 + off, lo, hi);
        auto [e1, c1] = plain_score(s, subs[k - 1], b[k - 1], c);
        auto [e2, c2] = plain_score(s, subs[k], c, b[k + 1]);
        size_t equal = e1 + e2;
        // The bonus applies when the next source character equals the next subtitle's first
        // character and the boundary character is not punctuation.
        if (c + 1 < b[k + 1] && c + 1 < ls && !is_punct(s[c]) && !subs[k].empty() && s[c + 1] == subs[k][0]) ++equal;
        double total = c1 + c2;
        // Only a strictly lower cost, or an equal cost with a strictly higher count, replaces the
        // choice. A full tie keeps offset 0.
        if (total < best_cost || (total == best_cost && equal > best_equal)) {
          best = c, best_cost = total, best_equal = equal;
        }
      }
      // Updated in place, so boundary k+1 is scored against the new b[k] in the same pass, and the
      // second pass starts from the first pass's results.
      b[k] = best;
    }
  }
  return b;
}

TEST(Stages, AgreeWithThePlainRulesOnRandomInputs) {
  // The fixed seed makes every run draw the same inputs, so a failing round number can be
  // reproduced.
  std::mt19937 rng(151226);
  const std::u32string alphabet = U"今天气很好我们去公园散步吧在再已以己人入做作，。ab";
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    // A source over a few characters (many repeated grams), and subtitles cut from it in order with edits.
    std::u32string source;
    // Every fifth round draws a source of up to 399 characters, which is long enough to reach past
    // the 120-character anchor window.
    size_t len = pick(round % 5 == 0 ? 400 : 120);
    // Using only the first few alphabet characters makes grams repeat often, so clusters and ties
    // are exercised.
    size_t letters = 3 + pick(alphabet.size() - 3);
    for (size_t k = 0; k < len; ++k) source.push_back(alphabet[pick(letters)]);
    std::vector<std::string> texts;
    size_t at = 0;
    size_t count = 1 + pick(10);
    for (size_t i = 0; i < count; ++i) {
      size_t l = pick(16);
      // The start is clamped because substr throws when its position is past the end; a cut beyond
      // the source is empty.
      std::u32string t = source.substr(std::min(at, source.size()), l);
      at += l + pick(3);
      for (char32_t& c : t)
        if (pick(8) == 0) c = alphabet[pick(alphabet.size())];
      if (!t.empty() && pick(4) == 0) t.erase(pick(t.size()), 1);
      if (pick(6) == 0) t.insert(t.begin() + pick(t.size() + 1), alphabet[pick(alphabet.size())]);
      std::string utf8;
      for (char32_t c : t) utf8 += utf8_of(c);
      texts.push_back(utf8);
    }
    std::string source8;
    for (char32_t c : source) source8 += utf8_of(c);

    PreparedSource src = prepare_source(source8);
    std::vector<PreparedSubtitle> subs = prepared(texts);
    std::vector<std::vector<char32_t>> folded;
    for (const auto& s : subs) folded.push_back(s.text.folded);
    DpWorkspace ws;
    std::vector<size_t> starts = estimate_starts(src, subs, ws);
    // The plain rules run on the folded code points, the same text the engine's stages work on.
    ASSERT_EQ(starts, plain_starts(src.text.folded, folded));
    std::vector<size_t> b = refine_boundaries(src, subs, starts, ws);
    ASSERT_EQ(b, plain_refine(src.text.folded, folded, starts));
    // The refined inner boundaries must rise strictly, which follows from the lower bound of b[k −
    // 1] + 1. The closing source-length entry is not checked.
    for (size_t k = 1; k + 1 < b.size(); ++k) ASSERT_GT(b[k], b[k - 1]);
  }
}

TEST(RunAlign, DiffPositionsPointAtTheirCharactersOnRandomInputs) {
  // White space, astral characters, folded punctuation and capitals mixed in: every item's
  // characters must sit at its byte offsets, and every source text must be a piece of the source.
  std::mt19937 rng(4242);
  // Pieces of one to four UTF-8 bytes make any confusion between character and byte positions show
  // up in the offset checks.
  const std::vector<std::string> pieces = {"今", "天", "在", "再", "已", "以", "己", " ", "\n", "\u3000", "，", ",",
                                           "。", ".", "A", "a", "😀", "“", "\"", "…", "做", "作", "\t"};
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  auto text = [&](size_t max) {
    std::string out;
    for (size_t k = pick(max + 1); k > 0; --k) out += pieces[pick(pieces.size())];
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string source = text(80);
    std::vector<std::string> texts;
    for (size_t k = 1 + pick(6); k > 0; --k) texts.push_back(text(14));
    // The flag is drawn at random so that both the punctuation-reporting and the silent cases are
    // covered.
    std::vector<SubtitleResult> results = run_exact_align(subtitles_of(texts), source, pick(2) == 0);
    ASSERT_EQ(results.size(), texts.size());
    for (size_t i = 0; i < results.size(); ++i) {
      const SubtitleResult& r = results[i];
      ASSERT_GE(r.confidence, 0.0);
      ASSERT_LE(r.confidence, 1.0);
      // When no source text was taken, the corrected text must be the subtitle unchanged, as in
      // the empty-match rows of the table.
      if (r.source_text.empty()) {
        ASSERT_EQ(r.corrected_text, texts[i]);
        continue;
      }
      ASSERT_NE(source.find(r.source_text), std::string::npos);
      for (const DiffItem& d : r.diffs) {
        // An insert item has an empty subtitle character, so only its position bound below is
        // checked.
        if (!d.sub_char.empty()) {
          ASSERT_EQ(texts[i].compare(d.pos_sub, d.sub_char.size(), d.sub_char), 0);
        }
        if (!d.src_char.empty()) {
          ASSERT_EQ(r.source_text.compare(d.pos_src, d.src_char.size(), d.src_char), 0);
        }
        ASSERT_LE(d.pos_sub, texts[i].size());
      }
    }
  }
}

}  // namespace
}  // namespace lintora
