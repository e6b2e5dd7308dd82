// Tables filled side by side in vector lanes (many subtitles against their windows in one call) come
// out bit for bit as the one-row fill makes them one at a time, on every fill path this machine runs:
// the last rows with their starts and equal counts, and the full alignments with their ops.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "align/kernels/dp_core.h"
#include "align/utf8.h"
#include "app/all_commands.h"
#include "core/command_table.h"
#include "dp_test_support.h"

namespace lintora {
namespace {

using testing::available_paths;
using testing::ForcedPath;
using testing::random_text;
using testing::same_bits;

struct Batch {
  std::vector<ClassedChars> subs, windows;
  bool keys = true;  // false: views without their characters' keys, which the fill then makes itself
  std::vector<TablePair> pairs() const {
    std::vector<TablePair> out;
    for (size_t k = 0; k < subs.size(); ++k) {
      TablePair p{view_of(subs[k]), view_of(windows[k])};
      if (!keys) p.t.key = p.w.key = nullptr;
      out.push_back(p);
    }
    return out;
  }
  void add(const std::u32string& t, const std::u32string& w) {
    subs.push_back(classify(t));
    windows.push_back(classify(w));
  }
};

// Every table of the batch filled in one call on every path against the one-row fill of each alone.
void expect_same_as_one_at_a_time(const Batch& batch, bool with_empty) {
  const std::vector<TablePair> pairs = batch.pairs();
  std::vector<FitRow> want_fit(pairs.size());
  std::vector<FullRow> want_full(pairs.size());
  std::vector<Alignment> want_aligned(pairs.size());
  {
    ForcedPath forced(FillPath::kScalar);
    DpWorkspace ws;
    for (size_t k = 0; k < pairs.size(); ++k) {
      if (!with_empty) {
        ws.fit_row(pairs[k].t, pairs[k].w, want_fit[k]);
        ws.full_row(pairs[k].t, pairs[k].w, want_full[k]);
      }
      want_aligned[k] = ws.align(pairs[k].t, pairs[k].w);
    }
  }
  for (FillPath path : available_paths()) {
    SCOPED_TRACE(fill_path_name(path));
    ForcedPath forced(path);
    DpWorkspace ws;
    std::vector<FitRow> fit;
    std::vector<FullRow> full;
    std::vector<Alignment> aligned;
    // Twice on one workspace: buffers left from a larger call must not leak into a smaller one.
    for (int round = 0; round < 2; ++round) {
      if (!with_empty) {
        ws.fit_rows(pairs, fit);
        ws.full_rows(pairs, full);
      }
      ws.align_all(pairs, aligned);
      ASSERT_EQ(aligned.size(), pairs.size());
      for (size_t k = 0; k < pairs.size(); ++k) {
        SCOPED_TRACE(k);
        if (!with_empty) {
          ASSERT_TRUE(same_bits(fit[k].cost, want_fit[k].cost));
          ASSERT_EQ(fit[k].start, want_fit[k].start);
          ASSERT_TRUE(same_bits(full[k].cost, want_full[k].cost));
          ASSERT_EQ(full[k].equal, want_full[k].equal);
        }
        ASSERT_TRUE(std::memcmp(&aligned[k].cost, &want_aligned[k].cost, sizeof(double)) == 0);
        ASSERT_EQ(aligned[k].ops, want_aligned[k].ops);
      }
    }
  }
}

TEST(DpLanes, GroupsOfOneToSeventeenMixedTablesMatchTheOneRowFill) {
  std::mt19937 rng(20);
  for (int round = 0; round < 60; ++round) {
    const size_t tables = 1 + round % 17;  // fewer than a group, a group and a bit, two groups and a bit
    SCOPED_TRACE(round);
    Batch batch;
    batch.keys = round % 2 == 0;
    for (size_t k = 0; k < tables; ++k) {
      batch.add(random_text(rng, 1, round % 3 == 0 ? 40 : 19), random_text(rng, 1, round % 4 == 0 ? 90 : 25));
    }
    expect_same_as_one_at_a_time(batch, false);
  }
}

TEST(DpLanes, EdgeBatchesMatchTheOneRowFill) {
  std::mt19937 rng(7);
  const std::u32string long_line = random_text(rng, kLaneMaxRows + 5, kLaneMaxRows + 5);
  const std::u32string long_window = random_text(rng, kLaneMaxWindow + 3, kLaneMaxWindow + 3);
  struct Case {
    const char* name;
    std::vector<std::pair<std::u32string, std::u32string>> tables;
    bool with_empty;  // full alignments only: the last rows need both sides non-empty
  };
  const std::vector<Case> cases = {
      {"one character each", {{U"a", U"a"}, {U"在", U"再"}, {U"a", U"b"}, {U"人", U"入"}}, false},
      {"one table", {{U"在以人", U"再已入天"}}, false},
      {"same text", {{U"ab在再已以", U"ab在再已以"}, {U"ab在再已以", U"ab在再已以"}}, false},
      {"one line longer than a lane takes, among short ones",
       {{U"ab在", U"在ab再"}, {long_line, random_text(rng, 200, 200)}, {U"已", U"以已"}},
       false},
      {"one window wider than a lane takes", {{U"ab", long_window}, {U"再已", U"在以"}}, false},
      {"heights 1 to 30 in one group", {}, false},
      {"empty subtitle and empty window", {{U"", U"ab"}, {U"ab", U""}, {U"", U""}, {U"a", U"ab"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Batch batch;
    for (const auto& [t, w] : c.tables) batch.add(t, w);
    if (batch.subs.empty()) {
      for (size_t h = 1; h <= 30; ++h) batch.add(random_text(rng, h, h), random_text(rng, 1, 3 * h));
    }
    expect_same_as_one_at_a_time(batch, c.with_empty);
  }
}

// A programme with an empty subtitle, one-character ones, a line longer than a lane takes and
// ordinary ones: the whole exact run answers the same text with the lanes as without them.
TEST(DpLanes, WholeRunsAnswerTheSameWithAndWithoutLanes) {
  std::mt19937 rng(31);
  const std::u32string script = random_text(rng, 4000, 4000);
  Json subtitles = Json::array();
  size_t index = 1;
  for (size_t at = 0; at < script.size(); ++index) {
    size_t length = 6 + rng() % 16;
    if (index % 40 == 7) length = 1;
    if (index % 90 == 13) length = kLaneMaxRows + 20;
    std::u32string heard = script.substr(at, length);
    for (char32_t& c : heard) {
      if (rng() % 10 == 0) c = U'再';
    }
    std::string text;
    for (char32_t c : heard) append_utf8(text, c);
    if (index % 50 == 3) text = " \n ";  // nothing left once normalised
    subtitles.push_back({{"index", index}, {"start_ms", index * 1000}, {"end_ms", index * 1000 + 900}, {"text", text}});
    at += length + rng() % 4;
  }
  std::string source;
  for (char32_t c : script) append_utf8(source, c);
  const Json args = {{"subtitles", subtitles}, {"source", source}, {"opts", {{"mode", "exact"}}}};
  const CommandTable table = build_command_table();
  AppContext ctx;
  for (FillPath path : available_paths()) {
    SCOPED_TRACE(fill_path_name(path));
    ForcedPath forced(path);
    use_lane_fill(false);
    auto want = table.call_answer("kv_run_align", args, ctx);
    use_lane_fill(true);
    auto got = table.call_answer("kv_run_align", args, ctx);
    ASSERT_TRUE(want.ok() && got.ok());
    EXPECT_EQ(got->text(), want->text());
  }
}

TEST(DpLanes, AnEmptyBatchGivesNothing) {
  DpWorkspace ws;
  std::vector<Alignment> aligned(3);
  ws.align_all({}, aligned);
  EXPECT_TRUE(aligned.empty());
}

}  // namespace
}  // namespace lintora
