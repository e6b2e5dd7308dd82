// The table fills under the robust cost model against a whole-table reference of the recurrence and of
// both tracebacks with the robust step costs, on random texts rich in punctuation, width twins and
// same-reading characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "align/kernels/char_align.h"
#include "align/char_classes.h"
#include "align/kernels/dp_core.h"
#include "align/robust/robust_costs.h"

namespace lintora {
namespace {

struct Table {
  std::size_t n, m;
  std::vector<double> d;
  double& at(std::size_t i, std::size_t j) { return d[i * (m + 1) + j]; }
};

// Leaving out window character j: a Latin letter costs its share of its word's kLatinWordSkip.
double window_skip(const std::u32string& w, std::size_t j) {
  if (!is_latin_letter(w[j])) return robust_skip_cost(w[j]);
  std::size_t a = j, z = j + 1;
  while (a > 0 && is_latin_letter(w[a - 1])) --a;
  while (z < w.size() && is_latin_letter(w[z])) ++z;
  return kLatinWordSkip / static_cast<double>(z - a);
}

// The recurrence as written, every step cost taken from the rule functions.
Table fill(const std::u32string& t, const std::u32string& w, bool fitting) {
  Table tb{t.size(), w.size(), std::vector<double>((t.size() + 1) * (w.size() + 1), 0.0)};
  for (std::size_t j = 1; j <= w.size(); ++j) tb.at(0, j) = fitting ? 0.0 : tb.at(0, j - 1) + window_skip(w, j - 1);
  for (std::size_t i = 1; i <= t.size(); ++i) {
    tb.at(i, 0) = tb.at(i - 1, 0) + robust_skip_cost(t[i - 1]);
    for (std::size_t j = 1; j <= w.size(); ++j) {
      const double diag = tb.at(i - 1, j - 1) + robust_pair_cost(t[i - 1], w[j - 1]);
      const double up = tb.at(i - 1, j) + robust_skip_cost(t[i - 1]);
      const double left = tb.at(i, j - 1) + window_skip(w, j - 1);
      tb.at(i, j) = std::min({diag, up, left});
    }
  }
  return tb;
}

FitMatch reference_fit(const std::u32string& t, const std::u32string& w) {
  Table tb = fill(t, w, true);
  const std::size_t n = t.size();
  std::size_t end = 0;
  for (std::size_t j = 1; j <= w.size(); ++j)
    if (tb.at(n, j) < tb.at(n, end)) end = j;
  std::size_t i = n, j = end;
  while (i > 0) {
    if (j == 0) {
      --i;
      continue;
    }
    const double diag = tb.at(i - 1, j - 1) + robust_pair_cost(t[i - 1], w[j - 1]);
    const double up = tb.at(i - 1, j) + robust_skip_cost(t[i - 1]);
    const double left = tb.at(i, j - 1) + window_skip(w, j - 1);
    if (up <= diag && up <= left) {
      --i;
    } else {
      if (diag <= left) --i;
      --j;
    }
  }
  return {tb.at(n, end), j, end};
}

Alignment reference_align(const std::u32string& t, const std::u32string& w) {
  Table tb = fill(t, w, false);
  Alignment out;
  out.cost = tb.at(t.size(), w.size());
  std::size_t i = t.size(), j = w.size();
  while (i > 0 || j > 0) {
    if (i == 0) {
      out.ops.push_back({0, j - 1, kNoChar, w[j - 1]});
      --j;
    } else if (j == 0) {
      out.ops.push_back({i - 1, 0, t[i - 1], kNoChar});
      --i;
    } else {
      const double diag = tb.at(i - 1, j - 1) + robust_pair_cost(t[i - 1], w[j - 1]);
      const double up = tb.at(i - 1, j) + robust_skip_cost(t[i - 1]);
      const double left = tb.at(i, j - 1) + window_skip(w, j - 1);
      if (diag <= up && diag <= left) {
        out.ops.push_back({i - 1, j - 1, t[i - 1], w[j - 1]});
        --i, --j;
      } else if (up <= left) {
        out.ops.push_back({i - 1, j, t[i - 1], kNoChar});
        --i;
      } else {
        out.ops.push_back({i, j - 1, kNoChar, w[j - 1]});
        --j;
      }
    }
  }
  std::reverse(out.ops.begin(), out.ops.end());
  return out;
}

// Characters whose costs differ in every way: equal, punctuation of both kinds, width twins,
// plain homophone and shape groups, same readings outside the groups, unrelated hanzi.
const std::u32string kAlphabet = U"在再做作已以己银音因阴天夫猫狗,.，。「」!１1ａAa-";

std::u32string random_text(std::mt19937& rng, std::size_t max_len) {
  std::uniform_int_distribution<std::size_t> len(0, max_len), pick(0, kAlphabet.size() - 1);
  std::u32string s;
  for (std::size_t k = len(rng); k > 0; --k) s.push_back(kAlphabet[pick(rng)]);
  return s;
}

TEST(RobustTables, MatchTheWholeTableTracebacks) {
  std::mt19937 rng(11);
  DpWorkspace ws;
  ws.set_cost_model(CostModel::kRobust);
  for (int round = 0; round < 3000; ++round) {
    const std::u32string t = random_text(rng, 9), w = random_text(rng, 14);
    SCOPED_TRACE(testing::Message() << "round " << round);
    const ClassedChars ct = classify(std::vector<char32_t>(t.begin(), t.end()));
    const ClassedChars cw = classify(std::vector<char32_t>(w.begin(), w.end()));
    if (!t.empty() && !w.empty()) {
      EXPECT_EQ(ws.fit_row(view_of(ct), view_of(cw)).best_within(w.size()), reference_fit(t, w));
      const FullRow& full = ws.full_row(view_of(ct), view_of(cw));
      Table tb = fill(t, w, false);
      for (std::size_t j = 0; j <= w.size(); ++j) ASSERT_EQ(full.cost[j], tb.at(t.size(), j)) << "column " << j;
    }
    const Alignment got = ws.align(view_of(ct), view_of(cw));
    const Alignment want = reference_align(t, w);
    EXPECT_EQ(got.cost, want.cost);
    EXPECT_EQ(got.ops, want.ops);
    if (HasFailure()) return;
  }
}

TEST(RobustTables, ExactModelIsTheDefault) {
  DpWorkspace ws;
  EXPECT_EQ(ws.cost_model(), CostModel::kExact);
  // a comma against a full stop costs 1 in the plain model and 0 in the robust one
  const ClassedChars t = classify(std::vector<char32_t>{U'a', U','}), w = classify(std::vector<char32_t>{U'a', U'.'});
  EXPECT_EQ(ws.align(view_of(t), view_of(w)).cost, 1.0);
  ws.set_cost_model(CostModel::kRobust);
  EXPECT_EQ(ws.align(view_of(t), view_of(w)).cost, 0.0);
}

}  // namespace
}  // namespace lintora
