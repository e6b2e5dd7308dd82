// Every table fill path this machine runs (one row at a time, SSE4.2 stripes, AVX2 stripes) gives
// the same tables, bit for bit, as the one-row fill: the last rows with their starts and equal
// counts, the full alignments, and whole alignment runs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "align/exact/align_engine.h"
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

struct Tables {
  FitRow fit;
  FullRow full;
  Alignment aligned;
};

Tables fill_all(FillPath path, const std::u32string& t, const std::u32string& w) {
  ForcedPath forced(path);
  ClassedChars ct = classify(t), cw = classify(w);
  DpWorkspace ws;
  Tables out;
  ws.fit_row(view_of(ct), view_of(cw), out.fit);
  ws.full_row(view_of(ct), view_of(cw), out.full);
  out.aligned = ws.align(view_of(ct), view_of(cw));
  return out;
}

TEST(DpStripes, EveryPathFillsTheSameTables) {
  const auto paths = available_paths();
  std::mt19937 rng(2026);
  // Heights around the stripes' (2, 4, 8 rows and what is left over), windows narrow and wide.
  for (int round = 0; round < 4000; ++round) {
    const std::u32string t = random_text(rng, 1, round % 4 == 0 ? 40 : 19);
    const std::u32string w = random_text(rng, 1, round % 3 == 0 ? 70 : 12);
    SCOPED_TRACE(round);
    const Tables want = fill_all(FillPath::kScalar, t, w);
    for (FillPath path : paths) {
      SCOPED_TRACE(fill_path_name(path));
      const Tables got = fill_all(path, t, w);
      ASSERT_TRUE(same_bits(got.fit.cost, want.fit.cost));
      ASSERT_EQ(got.fit.start, want.fit.start);
      ASSERT_TRUE(same_bits(got.full.cost, want.full.cost));
      ASSERT_EQ(got.full.equal, want.full.equal);
      ASSERT_TRUE(std::memcmp(&got.aligned.cost, &want.aligned.cost, sizeof(double)) == 0);
      ASSERT_EQ(got.aligned.ops, want.aligned.ops);
    }
  }
}

TEST(DpStripes, ForcingAPathTheMachineLacksTakesTheWidestItHas) {
  force_fill_path(FillPath::kAvx2);
  EXPECT_LE(fill_path(), best_fill_path());
  force_fill_path(std::nullopt);
  EXPECT_EQ(fill_path(), best_fill_path());
}

// A programme read with mistakes: the whole exact run answers the same text on every path.
TEST(DpStripes, WholeRunsAnswerTheSameOnEveryPath) {
  std::mt19937 rng(15);
  const std::u32string script = random_text(rng, 3000, 3000);
  Json subtitles = Json::array();
  for (size_t at = 0, index = 1; at < script.size(); ++index) {
    const size_t length = 6 + rng() % 20;
    std::u32string heard = script.substr(at, length);
    for (char32_t& c : heard) {
      if (rng() % 12 == 0) c = U'再';
    }
    std::string text;
    for (char32_t c : heard) append_utf8(text, c);
    subtitles.push_back({{"index", index}, {"start_ms", index * 1000}, {"end_ms", index * 1000 + 900}, {"text", text}});
    at += length + rng() % 4;
  }
  std::string source;
  for (char32_t c : script) append_utf8(source, c);
  const Json args = {{"subtitles", subtitles}, {"source", source}, {"opts", {{"mode", "exact"}}}};
  const CommandTable table = build_command_table();
  AppContext ctx;
  std::string want;
  for (FillPath path : available_paths()) {
    ForcedPath forced(path);
    auto answer = table.call_answer("kv_run_align", args, ctx);
    ASSERT_TRUE(answer.ok()) << answer.error();
    if (path == FillPath::kScalar) {
      want = answer->text();
    } else {
      EXPECT_EQ(answer->text(), want) << fill_path_name(path);
    }
  }
}

}  // namespace
}  // namespace lintora
