// The review rules over a check's answer: prepare_review (punctuation policy, high-precision and word
// passes, default selection, groups, unplaced and unread lists) at 2,000 and 10,000 lines under each
// policy, after one robust alignment that is not timed. Figures only.
#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "align/align_commands.h"
#include "align/char_groups.h"
#include "review/prepare.h"

namespace {

using namespace lintora;

struct Programme {
  std::vector<Subtitle> subs;
  std::string source;
  std::vector<SubtitleResult> results;
};

std::vector<std::u32string> homophone_groups_u32() {
  std::vector<std::u32string> out;
  for (const char8_t* g : align::homophone_groups()) {
    std::u32string s;
    std::string bytes(reinterpret_cast<const char*>(g));
    for (size_t i = 0; i < bytes.size();) {
      unsigned char b = bytes[i];
      const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
      for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      s += c;
      i += n;
    }
    out.push_back(s);
  }
  return out;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// n sentences read aloud; every third subtitle has a misheard character, every tenth line is an ad-lib.
const Programme& programme(size_t n) {
  static std::map<size_t, Programme> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  const std::u32string common =
      U"我们今天来聊一下这个问题其实很多人都会遇到在生活中工作里学习上所以大家要注意方法比如说时间管理就是非常重要的一个能力"
      U"如果你能够把每天的事情安排好那么效率自然会提高另外还有沟通表达团队合作以及持续思考这些都是成长过程当中必须面对的课题";
  const auto groups = homophone_groups_u32();
  std::map<char32_t, const std::u32string*> group_of;
  for (const auto& g : groups)
    for (char32_t c : g) group_of[c] = &g;
  std::mt19937 rng(7);
  Programme p;
  for (size_t i = 0; i < n; ++i) {
    std::u32string s;
    const size_t len = 12 + rng() % 10;
    for (size_t k = 0; k < len; ++k) s += common[rng() % common.size()];
    std::string sentence, heard;
    for (size_t k = 0; k < s.size(); ++k) {
      sentence += utf8(s[k]);
      if (k == 5) sentence += "，";
      char32_t h = s[k];
      if (i % 3 == 1 && k == 3 && group_of.count(h) && group_of[h]->size() > 1)
        h = (*group_of[h])[(group_of[h]->find(h) + 1) % group_of[h]->size()];
      heard += utf8(h);
      if (k == 7 && i % 4 == 0) heard += "\n";
    }
    p.source += sentence + "。\n";
    if (i % 10 == 9) heard = "这一句是口播时临时加的话";
    p.subs.push_back(Subtitle{static_cast<uint32_t>(i + 1), i * 3000, i * 3000 + 2500, heard});
  }
  AppContext ctx;
  AlignOptions opts;
  opts.mode = "robust";
  auto results = align::align_records(p.subs, p.source, opts, ctx);
  p.results = results.ok() ? std::move(results).value() : std::vector<SubtitleResult>{};
  return cache.emplace(n, std::move(p)).first->second;
}

// range(2): 0 the window's defaults (no high-precision pass, preset 通用, empty dictionary), 1 the
// heaviest settings (high-precision pass, a preset and a dictionary of 500 pairs).
void BM_Prepare(benchmark::State& state) {
  const Programme& p = programme(static_cast<size_t>(state.range(0)));
  review::PrepareOptions opts;
  opts.policy = static_cast<review::PunctPolicy>(state.range(1));
  const bool heavy = state.range(2) != 0;
  if (heavy) {
    opts.high = true;
    opts.preset = "科技";
    for (int k = 0; k < 500; ++k) opts.dict.emplace_back("错词" + std::to_string(k), "对词" + std::to_string(k));
  }
  size_t applied = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<SubtitleResult> copy = p.results;  // the answer as it comes from the engine, not timed
    state.ResumeTiming();
    review::Prepared out = review::prepare_review(std::move(copy), p.subs, p.source, opts);
    applied = out.applied.size();
    benchmark::DoNotOptimize(out);
    state.PauseTiming();
    out = {};  // freeing the answer is not the passes' work either
    state.ResumeTiming();
  }
  state.SetLabel(std::string(review::punct_policy_name(opts.policy)) + (heavy ? ", high + 500 pairs" : ", defaults") +
                 ", " + std::to_string(applied) + " applied");
}

}  // namespace

BENCHMARK(BM_Prepare)
    ->ArgsProduct({{2000, 10000}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"lines", "policy", "heavy"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
