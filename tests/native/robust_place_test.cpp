// Robust placement: gram votes, the reading-order chain, placement of real readings, and the partition.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "align/robust/robust_chars.h"
#include "align/robust/robust_place.h"

namespace lintora {
namespace {

// A small fitting search with the robust step costs (equal, both robust punctuation or width twins: 0;
// leaving out robust punctuation: 0; anything else: 1), so placement is tested on its own.
std::optional<RobustFit> plain_fit(std::u32string_view t, std::u32string_view w) {
  const std::size_t n = t.size(), m = w.size();
  if (n == 0 || m == 0) return std::nullopt;
  auto pair = [](char32_t a, char32_t b) {
    return a == b || (is_robust_punct(a) && is_robust_punct(b)) || width_fold(a) == width_fold(b) ? 0.0 : 1.0;
  };
  auto skip = [](char32_t c) { return is_robust_punct(c) ? 0.0 : 1.0; };
  std::vector<double> D((n + 1) * (m + 1), 0.0);
  auto at = [&](std::size_t i, std::size_t j) -> double& { return D[i * (m + 1) + j]; };
  for (std::size_t i = 1; i <= n; ++i) {
    at(i, 0) = at(i - 1, 0) + skip(t[i - 1]);
    for (std::size_t j = 1; j <= m; ++j)
      at(i, j) = std::min({at(i - 1, j - 1) + pair(t[i - 1], w[j - 1]), at(i - 1, j) + skip(t[i - 1]),
                           at(i, j - 1) + skip(w[j - 1])});
  }
  std::size_t end = 0;
  for (std::size_t j = 1; j <= m; ++j)
    if (at(n, j) < at(n, end)) end = j;
  std::size_t i = n, j = end;
  while (i > 0) {
    if (j == 0) {
      --i;
      continue;
    }
    const double diag = at(i - 1, j - 1) + pair(t[i - 1], w[j - 1]);
    const double up = at(i - 1, j) + skip(t[i - 1]);
    const double left = at(i, j - 1) + skip(w[j - 1]);
    if (up <= diag && up <= left) {
      --i;
    } else {
      if (diag <= left) --i;
      --j;
    }
  }
  return RobustFit{at(n, end), j, end};
}

// The fit function placement gets: subtitle i against the source window [from, to).
RobustFitFn stub_fit(const std::u32string& source, const std::vector<std::u32string>& subs) {
  return [&source, &subs](std::size_t i, std::size_t from, std::size_t to) {
    return plain_fit(subs[i], std::u32string_view(source).substr(from, to - from));
  };
}

// Deterministic hanzi text without repeated grams worth speaking of.
std::u32string random_hanzi(std::mt19937& rng, std::size_t len) {
  std::uniform_int_distribution<int> pick(0x4E00, 0x4E00 + 3000);
  std::u32string s;
  for (std::size_t k = 0; k < len; ++k) s.push_back(static_cast<char32_t>(pick(rng)));
  return s;
}

// A script of sentences of 12 to 20 characters, each followed by "，" or "。" (folded: "," or ".").
struct Script {
  std::u32string text;
  std::vector<SourceSpan> sentences;
};

Script make_script(std::uint32_t seed, std::size_t count) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> len(12, 20);
  Script s;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t start = s.text.size();
    s.text += random_hanzi(rng, static_cast<std::size_t>(len(rng)));
    s.sentences.push_back({start, s.text.size()});
    s.text.push_back(k % 3 == 2 ? U'.' : U',');
  }
  return s;
}

std::u32string slice(const std::u32string& s, SourceSpan sp) { return s.substr(sp.start, sp.end - sp.start); }

TEST(RobustVotes, CandidatesFromGrams) {
  const std::u32string keys = U"abcdefghijklmnopqrstuvwxyz0123456789";
  const ContentGramIndex i3(keys, 3), i4(keys, 4);
  struct Case {
    const char* name;
    std::u32string ct;
    std::vector<PlaceCandidate> expected;
  };
  std::u32string repeated;  // "wxyz" 30 times: its grams occur too often to vote
  for (int k = 0; k < 30; ++k) repeated += U"wxyz";
  const ContentGramIndex r3(repeated, 3), r4(repeated, 4);
  const Case cases[] = {
      {"exact run of ten", U"cdefghijkl", {{2, 10}}},
      // a short subtitle votes with 3-grams
      {"short", U"mnopq", {{12, 5}}},
      {"too short to vote", U"ab", {}},
      // one changed character in the middle still covers both sides
      {"one error", U"cdefgXijklmn", {{2, 11}}},
      // two stretches read from different places: both are candidates, the heavier first
      {"two places", U"abcdefghi" U"uvwxyz", {{0, 9}, {11, 6}}},
      // an inserted character shifts the diagonal by one: still one cluster, diagonal of the first gram
      {"insert", U"efghiXjklmnop", {{4, 12}}},
      {"unrelated", U"ABCDEFGHIJ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vote_candidates(c.ct, i3, i4), c.expected);
  }
  EXPECT_TRUE(vote_candidates(U"wxyzwxyz", r3, r4).empty());
}

TEST(RobustChain, FollowsReadingOrderAndIgnoresSpuriousHits) {
  // Ten subtitles of 10 content characters read in order from diagonal 0; subtitle 4 also has a heavier
  // spurious hit far away, and subtitle 7 jumps 500 characters ahead (a skipped paragraph).
  std::vector<std::vector<PlaceCandidate>> cands;
  std::vector<std::size_t> lc(10, 10);
  for (std::int64_t i = 0; i < 10; ++i) {
    const std::int64_t d = i * 10 + (i >= 7 ? 500 : 0);
    cands.push_back({{d, 8}});
  }
  cands[4].push_back({5000, 10});
  cands[5].clear();  // an ad-lib: no candidates
  const auto chosen = chain_candidates(cands, lc, 6000);
  for (std::int64_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    if (i == 5) {
      EXPECT_FALSE(chosen[i].has_value());
    } else {
      ASSERT_TRUE(chosen[i].has_value());
      EXPECT_EQ(*chosen[i], i * 10 + (i >= 7 ? 500 : 0));
    }
  }
  EXPECT_TRUE(chain_candidates({{}, {}}, {3, 3}, 100)[0] == std::nullopt);
}

TEST(RobustChain, FarLinkCrossesLongStretchesWithoutCandidates) {
  // Thirty unplaceable subtitles between two read blocks: the far link keeps both blocks in one chain.
  std::vector<std::vector<PlaceCandidate>> cands(70);
  std::vector<std::size_t> lc(70, 10);
  for (std::int64_t i = 0; i < 20; ++i) cands[i] = {{i * 10, 6}};
  for (std::int64_t i = 50; i < 70; ++i) cands[i] = {{i * 10 - 300, 6}};
  cands[60].push_back({5, 10});  // a heavier hit back in the first block is out of order
  const auto chosen = chain_candidates(cands, lc, 2000);
  for (std::int64_t i = 0; i < 70; ++i) {
    SCOPED_TRACE(i);
    if (i < 20) {
      EXPECT_EQ(chosen[i], std::optional<std::int64_t>(i * 10));
    }
    else if (i < 50) EXPECT_FALSE(chosen[i].has_value());
    else EXPECT_EQ(chosen[i], std::optional<std::int64_t>(i * 10 - 300));
  }
}

TEST(RobustPlacement, Readings) {
  const Script script = make_script(7, 80);
  std::mt19937 rng(99);
  struct Case {
    const char* name;
    std::vector<std::u32string> subs;
    std::vector<std::optional<SourceSpan>> expected;
  };
  std::vector<Case> cases;
  {
    Case c{"plain reading", {}, {}};
    for (std::size_t k = 0; k < 20; ++k) {
      c.subs.push_back(slice(script.text, script.sentences[k]));
      c.expected.push_back(script.sentences[k]);
    }
    cases.push_back(c);
  }
  {
    Case c{"ad-lib between two read lines", {}, {}};
    for (std::size_t k = 0; k < 20; ++k) {
      if (k == 10) {
        c.subs.push_back(random_hanzi(rng, 14) + U"ＡＢＣ");  // not in the script
        c.expected.push_back(std::nullopt);
      }
      c.subs.push_back(slice(script.text, script.sentences[k]));
      c.expected.push_back(script.sentences[k]);
    }
    cases.push_back(c);
  }
  {
    Case c{"skipped paragraph of about 500 characters", {}, {}};
    for (std::size_t k = 0; k < 60; ++k) {
      if (k >= 20 && k < 50) continue;  // 30 sentences of 12..20 characters
      c.subs.push_back(slice(script.text, script.sentences[k]));
      c.expected.push_back(script.sentences[k]);
    }
    cases.push_back(c);
  }
  {
    Case c{"subtitles of another text", {}, {}};
    const Script other = make_script(12345, 30);
    for (std::size_t k = 0; k < 30; ++k) {
      c.subs.push_back(slice(other.text, other.sentences[k]));
      c.expected.push_back(std::nullopt);
    }
    cases.push_back(c);
  }
  {
    // Short lines without votes between anchored lines are placed in their gap; a line with one
    // wrong character and without its punctuation still lands on its own words.
    Case c{"gap placement", {}, {}};
    for (std::size_t k = 0; k < 12; ++k) {
      std::u32string line = slice(script.text, script.sentences[k]);
      SourceSpan sp = script.sentences[k];
      if (k == 5) {
        line = line.substr(0, 2);
        sp.end = sp.start + 2;
      }
      if (k == 8) line[6] = U'Ｑ';
      c.subs.push_back(line);
      c.expected.push_back(sp);
    }
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto spans = place_subtitles(script.text, c.subs, stub_fit(script.text, c.subs));
    ASSERT_EQ(spans.size(), c.expected.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(spans[i], c.expected[i]);
    }
  }
}

TEST(RobustPlacement, EdgeInputs) {
  struct Case {
    const char* name;
    std::u32string source;
    std::vector<std::u32string> subs;
    std::vector<std::optional<SourceSpan>> expected;
  };
  const Case cases[] = {
      {"empty source", U"", {U"abc"}, {std::nullopt}},
      {"no subtitles", U"abc", {}, {}},
      {"only punctuation", U"abcdef,.", {U",."}, {std::nullopt}},
      // a single short line with no neighbours searches the whole source
      {"short line alone", U"xxxxxxxxabcyyyyy", {U"abc"}, {SourceSpan{8, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(place_subtitles(c.source, c.subs, stub_fit(c.source, c.subs)), c.expected);
  }
}

// On texts full of repeats and punctuation, placed spans lie in the source with strictly increasing
// starts, and the partition made from them is strictly increasing inside the source.
TEST(RobustPlacement, InvariantsOnRepetitiveTexts) {
  const std::u32string alphabet = U"abcab,.;xyz";
  std::mt19937 rng(17);
  auto text = [&](std::size_t len) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::u32string s;
    for (std::size_t k = 0; k < len; ++k) s.push_back(alphabet[pick(rng)]);
    return s;
  };
  std::uniform_int_distribution<std::size_t> src_len(0, 300), sub_len(0, 14), count(0, 40);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::u32string source = text(src_len(rng));
    std::vector<std::u32string> subs(count(rng));
    for (auto& sub : subs) sub = text(sub_len(rng));
    const auto spans = place_subtitles(source, subs, stub_fit(source, subs));
    ASSERT_EQ(spans.size(), subs.size());
    std::optional<std::size_t> last;
    for (const auto& sp : spans) {
      if (!sp) continue;
      EXPECT_LT(sp->start, sp->end);
      EXPECT_LE(sp->end, source.size());
      if (last) {
        EXPECT_GT(sp->start, *last);
      }
      last = sp->start;
    }
    const PlacedPartition part = partition_placed(source, spans);
    if (part.placed.empty()) {
      EXPECT_TRUE(part.bounds.empty());
      continue;
    }
    ASSERT_EQ(part.bounds.size(), part.placed.size() + 1);
    for (std::size_t k = 1; k < part.bounds.size(); ++k) EXPECT_LT(part.bounds[k - 1], part.bounds[k]);
    EXPECT_LE(part.bounds.back(), source.size());
  }
}

TEST(RobustPartition, Bounds) {
  struct Case {
    const char* name;
    std::u32string source;
    std::vector<std::optional<SourceSpan>> spans;
    std::vector<std::size_t> placed;
    std::vector<std::size_t> bounds;
  };
  const Case cases[] = {
      {"nothing placed", U"abc", {std::nullopt}, {}, {}},
      // near the start with no punctuation before: the range starts at 0
      {"start near 0", U"xyabcdef", {SourceSpan{2, 5}}, {0}, {0, 8}},
      // far from the start: after the nearest punctuation within 8, else at the span
      {"start after punctuation", U"0123456789,.abcdefg", {SourceSpan{12, 15}}, {0}, {12, 19}},
      {"start scan finds comma", U"0123456789,xyabcdefg", {SourceSpan{13, 16}}, {0}, {11, 20}},
      {"start without punctuation", U"0123456789abcdefghijklmnopq", {SourceSpan{12, 15}}, {0}, {12, 15}},
      // the end: the rest of the source when it is short, else after the first punctuation run within 8
      {"end after punctuation run", U"abc,.xxxxxxxxxxxxxx", {SourceSpan{0, 3}}, {0}, {0, 5}},
      {"end without punctuation", U"abcxxxxxxxxxxxxxx", {SourceSpan{0, 3}}, {0}, {0, 3}},
      // between two spans: after the first punctuation run, or at the later start
      {"split after punctuation", U"abcx,.yzdef", {SourceSpan{0, 3}, SourceSpan{8, 11}}, {0, 1}, {0, 6, 11}},
      {"split without punctuation", U"abcxyzdef", {SourceSpan{0, 3}, SourceSpan{6, 9}}, {0, 1}, {0, 6, 9}},
      {"overlapping spans", U"abcdefghi", {SourceSpan{0, 5}, std::nullopt, SourceSpan{3, 9}}, {0, 2}, {0, 3, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlacedPartition p = partition_placed(c.source, c.spans);
    EXPECT_EQ(p.placed, c.placed);
    EXPECT_EQ(p.bounds, c.bounds);
  }
}

}  // namespace
}  // namespace lintora
