// Normalisation, character classes, substitution costs, the two alignments and difference building.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <thread>
#include <random>
#include <string>
#include <vector>

#include "align/kernels/char_align.h"
#include "align/char_classes.h"
#include "align/char_groups.h"
#include "align/diffs.h"
#include "align/kernels/dp_core.h"
#include "align/normalize.h"

namespace lintora {

// gtest finds these PrintTo overloads by argument-dependent lookup, because they sit in lintora
// beside the types. Failing comparisons then print readable items instead of raw bytes.
void PrintTo(const DiffItem& d, std::ostream* os) {
  *os << "{" << d.diff_type << " '" << d.sub_char << "' '" << d.src_char << "' " << d.pos_sub << " " << d.pos_src
      << " '" << d.hint << "'}";
}

void PrintTo(const AlignOp& op, std::ostream* os) {
  *os << "{" << op.sub_idx << " " << op.src_idx << " " << static_cast<uint32_t>(op.sub_ch) << " "
      << static_cast<uint32_t>(op.src_ch) << "}";
}

namespace {

// The group tables hold null-terminated UTF-8 as char8_t. The cast reads the bytes up to the
// terminator.
std::string text_of(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::vector<char32_t> chars(const std::u32string& s) { return std::vector<char32_t>(s.begin(), s.end()); }

TEST(Normalize, DropsWhiteSpaceAndKeepsOffsets) {
  struct Case {
    const char* name;
    std::string text;
    std::u32string folded;
    std::u32string raw;
    std::vector<size_t> offsets;
  };
  // folded lower-cases ASCII and maps full-width punctuation and ellipses to ASCII. raw keeps the
  // original characters, and both drop white space. In the white space case, a(0) U+3000(1-3) b(4)
  // nbsp(5-6) c(7) U+2009(8-10) d(11) gives offsets 0, 4, 7, 11.
  const Case cases[] = {
      {"ascii with space and line feed", "A B\n", U"ab", U"AB", {0, 2}},
      {"skipped space still counts a byte", "你 好", U"你好", U"你好", {0, 4}},
      {"each ellipsis becomes one full stop", "……", U"..", U"……", {0, 3}},
      {"full-width letters stay", "ＡＢＣ", U"ＡＢＣ", U"ＡＢＣ", {0, 3, 6}},
      {"ascii capitals fold", "ABC", U"abc", U"ABC", {0, 1, 2}},
      {"astral character counts four bytes", "😀a", U"😀a", U"😀a", {0, 4}},
      {"ideographic space and nbsp are white space", "a\u3000b\u00a0c\u2009d", U"abcd", U"abcd", {0, 4, 7, 11}},
      {"byte order mark is kept", "\ufeffa", U"\ufeffa", U"\ufeffa", {0, 3}},
      {"full-width punctuation folds", "，。、！？：；（）【】《》“”‘’—–－［］", U",.,!?:;()[]<>\"\"''---[]",
       U"，。、！？：；（）【】《》“”‘’—–－［］",
       {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48, 51, 54, 57, 60, 63}},
      {"corner brackets and other full-width forms stay", "「」『』＊＋．１", U"「」『』＊＋．１",
       U"「」『』＊＋．１", {0, 3, 6, 9, 12, 15, 18, 21}},
      {"empty", "", U"", U"", {}},
      {"only white space", " \n\t\r\u3000", U"", U"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NormalizedText n = normalize_text(c.text);
    EXPECT_EQ(std::u32string(n.folded.begin(), n.folded.end()), c.folded);
    EXPECT_EQ(std::u32string(n.raw.begin(), n.raw.end()), c.raw);
    EXPECT_EQ(n.offsets, c.offsets);
    // The input text is kept byte for byte beside the derived sequences.
    EXPECT_EQ(n.text, c.text);
  }
}

TEST(Normalize, MalformedBytesAdvanceOneByteEach) {
  // 0xFF is invalid and E4 BD is a truncated three-byte sequence. Each of the three bytes becomes
  // its own U+FFFD unit, so the offsets run 0 through 4.
  NormalizedText n = normalize_text(std::string("a\xff\xe4\xbd") + "b");
  EXPECT_EQ(n.offsets, (std::vector<size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(n.folded[1], char32_t{0xFFFD});
}

TEST(Normalize, ByteOffsetPastTheEndIsTheWholeLength) {
  NormalizedText n = normalize_text("你好 \n");
  EXPECT_EQ(byte_offset_at(n, 0), 0u);
  EXPECT_EQ(byte_offset_at(n, 1), 3u);
  // Index 2 is one past the last unit. The answer is the full length: 你好 takes 6 bytes, plus the
  // space and line feed, giving 8.
  EXPECT_EQ(byte_offset_at(n, 2), 8u);  // trailing white space included
  // Indices beyond the end clamp to the same length.
  EXPECT_EQ(byte_offset_at(n, 9), 8u);
}

TEST(CharClasses, SetsHaveTheirSizes) {
  size_t white = 0, punct = 0;
  // The loop scans every Unicode code point, so any change to either set moves these counts.
  for (char32_t c = 0; c < 0x110000; ++c) {
    white += is_white_space(c);
    punct += is_punct(c);
  }
  EXPECT_EQ(white, 25u);
  EXPECT_EQ(punct, 54u);
}

TEST(CharClasses, Members) {
  struct Case {
    char32_t c;
    bool white;
    bool punct;
  };
  // Where a character is in both sets, the white space test runs first, so U+3000 is dropped
  // before it could fold as punctuation.
  const Case cases[] = {
      {0x3000, true, true},  // white space first: never reaches the folded text
      {0x00A0, true, false}, {0xFEFF, false, false}, {0x0085, true, false}, {0x200B, false, false},
      {0x200A, true, false}, {0x180E, false, false}, {U'!', false, true},   {U'~', false, true},
      {U'0', false, false},  {U'a', false, false},   {0x00B7, false, true}, {0x2014, false, true},
      {0x2013, false, false},  // the en dash folds but is not punctuation
      {0xFF0D, false, false},  {0xFF3B, false, false}, {0x300C, false, false}, {0xFF0E, false, true},
      {0x3002, false, true},   {U'好', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(is_white_space(c.c), c.white);
    EXPECT_EQ(is_punct(c.c), c.punct);
  }
}

TEST(CharGroups, TablesHaveTheirGroups) {
  // Group numbers are 1-based and 0 means no group. homophone_groups()[0] is group 1, and [93] is
  // group 94.
  EXPECT_EQ(homophone_groups().size(), 94u);
  EXPECT_EQ(shape_groups().size(), 25u);
  EXPECT_EQ(text_of(homophone_groups()[0]), "在再");
  EXPECT_EQ(text_of(homophone_groups()[93]), "作坐做");
  EXPECT_EQ(text_of(shape_groups()[24]), "林淋");
}

TEST(CharGroups, LaterGroupWins) {
  struct Case {
    const char* name;
    char32_t c;
    uint8_t homophone;
    uint8_t shape;
  };
  // A character listed in two groups reports the higher number. 做 is in groups 3 and 94 and
  // reports 94.
  const Case cases[] = {
      {"做 in 3 and 94", U'做', 94, 0}, {"作 in 3 and 94", U'作', 94, 0}, {"像 in 4 and 70", U'像', 70, 0},
      {"其 in 17 and 50", U'其', 50, 0}, {"任 in 20 and 54", U'任', 54, 0}, {"力 in 23 and 42, shape 12", U'力', 42, 12},
      {"子 in 88 and 89", U'子', 89, 0}, {"象 only in 4", U'象', 4, 0},    {"在", U'在', 1, 0},
      {"已 in both tables", U'已', 9, 1}, {"己 shape only", U'己', 0, 1},  {"淋", U'淋', 0, 25},
      {"latin", U'a', 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(homophone_group(c.c), c.homophone);
    EXPECT_EQ(shape_group(c.c), c.shape);
  }
}

TEST(CharGroups, ElevenCharactersStandInBothTables) {
  std::u32string both;
  // Only the Basic Multilingual Plane is scanned, which holds all of the listed hanzi.
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (homophone_group(c) != 0 && shape_group(c) != 0) both.push_back(c);
  }
  std::u32string expected = U"个主人几力千天已未特见";
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(both, expected);
}

TEST(CharGroups, SimilarityPredicates) {
  struct Case {
    char32_t a, b;
    bool homophone, shape;
    double cost;
  };
  // Costs are 0 for equal characters, 0.4 for homophones, 0.6 for similar shapes and 1 otherwise.
  // 像 and 象 are not homophones, because 像's later group 70 differs from 象's group 4.
  const Case cases[] = {
      {U'做', U'作', true, false, 0.4},  {U'子', U'自', true, false, 0.4}, {U'像', U'象', false, false, 1.0},
      {U'起', U'其', false, false, 1.0}, {U'子', U'紫', false, false, 1.0}, {U'做', U'做', false, false, 0.0},
      {U'已', U'以', true, false, 0.4},  {U'已', U'己', false, true, 0.6},  {U'己', U'巳', false, true, 0.6},
      {U'人', U'入', false, true, 0.6},  {U'天', U'夫', false, true, 0.6},  {U'a', U'b', false, false, 1.0},
      // homophone test runs first
      {U'力', U'立', true, false, 0.4},  {U'力', U'刀', false, true, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
    EXPECT_EQ(is_homophone(c.a, c.b), c.homophone);
    EXPECT_EQ(is_homophone(c.b, c.a), c.homophone);
    EXPECT_EQ(is_similar_shape(c.a, c.b), c.shape);
    EXPECT_EQ(char_cost(c.a, c.b), c.cost);
  }
}

TEST(CharGroups, ConcurrentFirstUseSeesCompleteMaps) {
  // A re-executed process runs only this test, so the maps are first built here, by the racing threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With threadsafe style, the death test re-executes the binary. The group maps are then unbuilt
  // when the eight threads make their first lookup. The child exits 0 only if every thread saw
  // both full maps.
  EXPECT_EXIT(
      {
        std::vector<std::thread> threads;
        std::atomic<int> bad{0};
        for (int k = 0; k < 8; ++k) {
          threads.emplace_back([&] {
            if (homophone_group(U'作') != 94 || shape_group(U'淋') != 25) ++bad;
          });
        }
        for (auto& t : threads) t.join();
        std::exit(bad == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(FitSearch, Cases) {
  struct Case {
    const char* name;
    std::u32string t, w;
    FitMatch expected;
  };
  // Expected values are {cost, window start, window end}. When nothing matches, the whole subtitle
  // is deleted at cost 2 against an empty window at 0.
  const Case cases[] = {
      {"of equal ends the first wins", U"a", U"aa", {0, 0, 1}},
      {"inner run", U"ab", U"xaby", {0, 1, 3}},
      {"homophone inside", U"在见", U"xx再见yy", {0.4, 2, 4}},
      {"nothing alike: the subtitle drops out above the window start", U"ab", U"xy", {2, 0, 0}},
      {"stops before trailing punctuation", U"今天天气很好", U"今天天气很好.", {0, 0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = fit_search(chars(c.t), chars(c.w));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(*m, c.expected);
  }
  // An empty subtitle or an empty window yields no match at all, rather than a zero-width one.
  EXPECT_FALSE(fit_search({}, chars(U"ab")).has_value());
  EXPECT_FALSE(fit_search(chars(U"ab"), {}).has_value());
}

TEST(AlignChars, Cases) {
  struct Case {
    const char* name;
    std::u32string t, w;
    double cost;
    std::vector<AlignOp> ops;
  };
  // kNoChar fills the side of an op that has no character. The index on that side is where the gap
  // sits.
  const char32_t X = kNoChar;
  // Swapping costs 2 as two substitutions or as a delete and an insert, and the traceback picks
  // pairs. For ab against c, diag, up and left cost 2, 2 and 3 at the last cell, so b pairs with c
  // and a is deleted.
  const Case cases[] = {
      {"swap is two pairs, not a delete and an insert", U"ab", U"ba", 2, {{0, 0, U'a', U'b'}, {1, 1, U'b', U'a'}}},
      {"missing character", U"abc", U"abxc", 1,
       {{0, 0, U'a', U'a'}, {1, 1, U'b', U'b'}, {2, 2, X, U'x'}, {2, 3, U'c', U'c'}}},
      {"extra character", U"abxc", U"abc", 1,
       {{0, 0, U'a', U'a'}, {1, 1, U'b', U'b'}, {2, 2, U'x', X}, {3, 2, U'c', U'c'}}},
      {"insert at the very end", U"ab", U"abc", 1, {{0, 0, U'a', U'a'}, {1, 1, U'b', U'b'}, {2, 2, X, U'c'}}},
      {"empty subtitle", U"", U"ab", 2, {{0, 0, X, U'a'}, {0, 1, X, U'b'}}},
      {"empty run", U"ab", U"", 2, {{0, 0, U'a', X}, {1, 0, U'b', X}}},
      // pair beats delete beats insert on equal sums
      {"tie: pair then delete", U"ab", U"c", 2, {{0, 0, U'a', X}, {1, 0, U'b', U'c'}}},
      {"tie: delete before insert", U"a", U"bc", 2, {{0, 0, X, U'b'}, {0, 1, U'a', U'c'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Alignment a = align_chars(chars(c.t), chars(c.w));
    EXPECT_EQ(a.cost, c.cost);
    EXPECT_EQ(a.ops, c.ops);
  }
}

TEST(AlignChars, EqualCountCountsEqualPairsOnly) {
  Alignment a = align_chars(chars(U"在abc"), chars(U"再abxc"));
  // a, b and c are counted; the 在/再 pair (0.4) and the inserted x (1) are not.
  EXPECT_EQ(equal_count(a.ops), 3u);
  EXPECT_EQ(a.cost, 0.4 + 1.0);
}

// The tables as written: a whole table of doubles and the two tracebacks read from it.
struct Reference {
  // This is the full edit-distance table. With fit set, the first row is zero, so the subtitle may
  // start at any window position without paying for skipped source characters.
  static std::vector<std::vector<double>> fill(const std::vector<char32_t>& t, const std::vector<char32_t>& w,
                                               bool fit) {
    size_t n = t.size(), m = w.size();
    std::vector<std::vector<double>> d(n + 1, std::vector<double>(m + 1));
    for (size_t j = 0; j <= m; ++j) d[0][j] = fit ? 0.0 : static_cast<double>(j);
    for (size_t i = 1; i <= n; ++i) {
      d[i][0] = static_cast<double>(i);
      for (size_t j = 1; j <= m; ++j) {
        d[i][j] = std::min({d[i - 1][j - 1] + char_cost(t[i - 1], w[j - 1]), d[i - 1][j] + 1, d[i][j - 1] + 1});
      }
    }
    return d;
  }

  // The end is the cheapest column within the first width columns, and strict < keeps the earliest
  // of equal ends. The traceback prefers a delete, then a pair, then an insert, and the column
  // where row 0 is reached is the window start.
  static FitMatch fit(const std::vector<char32_t>& t, const std::vector<char32_t>& w, size_t width) {
    auto d = fill(t, w, true);
    size_t n = t.size(), end = 0;
    for (size_t j = 0; j <= width; ++j)
      if (d[n][j] < d[n][end]) end = j;
    size_t i = n, j = end;
    while (i > 0) {
      // At column 0 only deletes of subtitle characters remain.
      if (j == 0) {
        --i;
        continue;
      }
      double diag = d[i - 1][j - 1] + char_cost(t[i - 1], w[j - 1]), up = d[i - 1][j] + 1, left = d[i][j - 1] + 1;
      if (up <= diag && up <= left) {
        --i;
      } else {
        if (diag <= left) --i;
        --j;
      }
    }
    return {d[n][end], j, end};
  }

  // The traceback prefers a pair, then a delete, then an insert. Ops are gathered from the end and
  // reversed at the close.
  static Alignment align(const std::vector<char32_t>& t, const std::vector<char32_t>& w) {
    auto d = fill(t, w, false);
    Alignment a;
    size_t i = t.size(), j = w.size();
    a.cost = d[i][j];
    while (i > 0 || j > 0) {
      if (i == 0) {
        a.ops.push_back({0, j - 1, kNoChar, w[j - 1]});
        --j;
        continue;
      }
      if (j == 0) {
        a.ops.push_back({i - 1, 0, t[i - 1], kNoChar});
        --i;
        continue;
      }
      double diag = d[i - 1][j - 1] + char_cost(t[i - 1], w[j - 1]), up = d[i - 1][j] + 1, left = d[i][j - 1] + 1;
      if (diag <= up && diag <= left) {
        a.ops.push_back({i - 1, j - 1, t[i - 1], w[j - 1]});
        --i, --j;
      } else if (up <= left) {
        // A delete's src_idx is the column it sits before, just as an insert's sub_idx is the row.
        a.ops.push_back({i - 1, j, t[i - 1], kNoChar});
        --i;
      } else {
        a.ops.push_back({i, j - 1, kNoChar, w[j - 1]});
        --j;
      }
    }
    std::reverse(a.ops.begin(), a.ops.end());
    return a;
  }
};

// Texts over a few letters and grouped characters, so costs of 0, 0.4, 0.6 and 1 and many ties occur.
std::vector<char32_t> random_text(std::mt19937& rng, size_t max_len) {
  // The alphabet holds homophone pairs (在再, 已以, 做作), shape pairs (已己, 人入, 天夫), plain letters and a
  // full stop. This spread makes every cost level and many ties appear.
  static const std::u32string alphabet = U"ab在再已以己做作人入天夫.";
  std::uniform_int_distribution<size_t> len(0, max_len), pick(0, alphabet.size() - 1);
  std::vector<char32_t> out(len(rng));
  for (char32_t& c : out) c = alphabet[pick(rng)];
  return out;
}

TEST(DpTables, MatchTheWholeTableTracebacks) {
  // A fixed seed makes each round, and any failure, reproducible.
  std::mt19937 rng(20261215);
  DpWorkspace ws;
  FitRow fit_row;
  FullRow full_row;
  for (int round = 0; round < 3000; ++round) {
    std::vector<char32_t> t = random_text(rng, 9), w = random_text(rng, 16);
    SCOPED_TRACE(round);
    Alignment expected = Reference::align(t, w);
    Alignment got = align_chars(t, w);
    ASSERT_EQ(got.cost, expected.cost);
    ASSERT_EQ(got.ops, expected.ops);
    // The row workspaces are checked only when both texts are non-empty, matching fit_search,
    // which has no answer otherwise.
    if (t.empty() || w.empty()) continue;
    ClassedChars ct = classify(t), cw = classify(w);
    // Each row is filled once against the full window. The loop below reads every narrower window
    // from that same fill.
    ws.fit_row(view_of(ct), view_of(cw), fit_row);
    ws.full_row(view_of(ct), view_of(cw), full_row);
    for (size_t width = 1; width <= w.size(); ++width) {
      // every narrower window, read from the one table
      std::vector<char32_t> prefix(w.begin(), w.begin() + width);
      // best_within(width) must pick the same cost, start and end as the reference limited to the
      // first width columns.
      ASSERT_EQ(fit_row.best_within(width), Reference::fit(t, w, width));
      Alignment a = Reference::align(t, prefix);
      ASSERT_EQ(full_row.cost[width], a.cost);
      // The equal count of every prefix must match the count from a full traceback against that
      // prefix.
      ASSERT_EQ(full_row.equal[width], equal_count(a.ops));
    }
    ASSERT_EQ(*fit_search(t, w), Reference::fit(t, w, w.size()));
  }
}

TEST(DpTables, SumsAreFormedStepByStep) {
  // 0.4 + 0.4 + 0.4 is not 1.2 in doubles; the cost is the sum as the table forms it.
  Alignment a = align_chars(chars(U"在在在"), chars(U"再再再"));
  // Comparison is exact. The cost must be (0.4 + 0.4) + 0.4, accumulated cell by cell, not any
  // other ordering or rounding.
  EXPECT_EQ(a.cost, 0.4 + 0.4 + 0.4);
  EXPECT_NE(a.cost, 1.2);
}

struct DiffCase {
  const char* name;
  std::string sub, src;
  // flag is passed as build_diffs' last argument. With it false, the comma case that differs only
  // by folding yields no item.
  bool flag;
  std::vector<DiffItem> expected;
  double cost;
};

TEST(BuildDiffs, Cases) {
  // pos values are byte offsets. Pairs equal after folding cost 0 and give a punct item or
  // nothing. In the white space case, 吗 sits at subtitle byte 8 (你 0, space 3, 好 4, LF 7) and 嘛 at
  // source byte 6.
  const DiffCase cases[] = {
      {"homophone", "做", "作", true, {{"replace", "做", "作", 0, 0, "疑似同音"}}, 0.4},
      {"later group wins: no hint", "象", "像", true, {{"replace", "象", "像", 0, 0, ""}}, 1.0},
      {"similar shape", "己", "已", true, {{"replace", "己", "已", 0, 0, "疑似形近"}}, 0.6},
      {"homophone of 已", "已", "以", true, {{"replace", "已", "以", 0, 0, "疑似同音"}}, 0.4},
      {"full-width comma, flag on", "a，b", "a,b", true, {{"punct", "，", ",", 1, 1, ""}}, 0},
      {"full-width comma, flag off", "a，b", "a,b", false, {}, 0},
      {"em dash against hyphen", "—", "-", true, {{"punct", "—", "-", 0, 0, ""}}, 0},
      {"en dash against hyphen: not punctuation", "–", "-", true, {}, 0},
      {"ellipsis against full stop", "…", ".", true, {{"punct", "…", ".", 0, 0, ""}}, 0},
      {"curly against straight quote", "“", "\"", true, {{"punct", "“", "\"", 0, 0, ""}}, 0},
      {"capital against small", "A", "a", true, {}, 0},
      {"full-width comma against 。 is a replace", "，", "。", true, {{"replace", "，", "。", 0, 0, ""}}, 1},
      {"corner bracket against curly quote", "「", "“", true, {{"replace", "「", "“", 0, 0, ""}}, 1},
      {"swap", "ab", "ba", true, {{"replace", "a", "b", 0, 0, ""}, {"replace", "b", "a", 1, 1, ""}}, 2},
      {"insert inside", "abc", "abxc", true, {{"insert", "", "x", 2, 2, ""}}, 1},
      {"delete inside", "abxc", "abc", true, {{"delete", "x", "", 2, 2, ""}}, 1},
      {"insert after the last character", "你好", "你好吗", true, {{"insert", "", "吗", 6, 6, ""}}, 1},
      {"byte offsets skip white space", "你 好\n吗", "你好嘛", true, {{"replace", "吗", "嘛", 8, 6, ""}}, 1},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    NormalizedText n = normalize_text(c.sub), s = normalize_text(c.src);
    Alignment a = align_chars(n.folded, s.folded);
    EXPECT_EQ(a.cost, c.cost);
    // The run starts at folded index 0 of src here, so source positions are absolute.
    EXPECT_EQ(build_diffs(a.ops, n, s, 0, c.flag), c.expected);
  }
}

TEST(BuildDiffs, SourcePositionsCountFromTheRunStart) {
  // Run starts at 好 (position 2, byte 3); 人 sits at byte 7.
  NormalizedText s = normalize_text("xy 好 人 了");
  NormalizedText n = normalize_text("好入");
  // Folded s is x y 好 人 了, so indices 2 to 4 give the run 好人, whose first byte is 3.
  std::vector<char32_t> run(s.folded.begin() + 2, s.folded.begin() + 4);
  Alignment a = align_chars(n.folded, run);
  // 人 sits at absolute byte 7, reported as 7 minus 3, giving 4.
  EXPECT_EQ(build_diffs(a.ops, n, s, 2, true), (std::vector<DiffItem>{{"replace", "入", "人", 3, 4, "疑似形近"}}));

  // A delete after the run's last character points past the white space that follows it.
  NormalizedText n2 = normalize_text("好人呢");
  Alignment a2 = align_chars(n2.folded, run);
  // After 人 (bytes 7-9) the space at 10 is passed, so the delete lands at absolute byte 11,
  // reported as 8.
  EXPECT_EQ(build_diffs(a2.ops, n2, s, 2, true), (std::vector<DiffItem>{{"delete", "呢", "", 6, 8, ""}}));
}

}  // namespace
}  // namespace lintora
