// Quality and speed of both locating modes on synthetic recordings of a script (reading_gen.h):
// lines located on their own script words, recognition errors fixed by the default selection, time.
// Usage: robust_reading_bench [--seed=N] [--subtitles=N] [--chars=N] [--misses] [benchmark flags]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "align/exact/align_engine.h"
#include "align/robust/robust_align.h"
#include "align/robust/robust_chars.h"
#include "align/utf8.h"
#include "reading_gen.h"

namespace lintora::bench {
namespace {

// Set by main from the command-line flags before any recording is made; report and BM_Reading both
// build their recording from it.
ReadingParams g_params;
bool g_show_misses = false;  // --misses: list the robust mode's misses

// The characters of a text that are neither white space nor robust punctuation.
std::u32string content_of(std::string_view text) {
  // Line breaks, spaces, ideographic spaces and robust punctuation are dropped and the rest
  // width-folded, so two texts that differ only in those count as equal.
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    Utf8Char u = decode_utf8_at(text, at);
    at += u.length;
    if (u.code == U'\n' || u.code == U' ' || u.code == 0x3000 || is_robust_punct(u.code)) continue;
    out.push_back(width_fold(u.code));
  }
  return out;
}

// The result's run lies on the line's own script words: some occurrence of its source text covers at
// least half of the range the line was read from.
bool located(const ReadLine& line, const SubtitleResult& r, const std::string& script) {
  // An unmatched result, or one with empty source text, is never located.
  if (!r.matched || r.source_text.empty()) return false;
  const std::size_t want = line.src_end - line.src_begin;
  // The search starts far enough back that an occurrence beginning before src_begin can still
  // overlap the range; near the script's start it starts at 0 rather than underflowing. Example:
  // src_begin 100, source text 30 bytes, want 40 gives from 30.
  const std::size_t from = line.src_begin > r.source_text.size() + want ? line.src_begin - r.source_text.size() - want : 0;
  // Occurrences are tried one byte apart so overlapping ones are not skipped; the loop ends once
  // an occurrence starts at or past src_end, which cannot overlap.
  for (std::size_t at = script.find(r.source_text, from); at != std::string::npos && at < line.src_end;
       at = script.find(r.source_text, at + 1)) {
    const std::size_t lo = std::max(at, line.src_begin);
    const std::size_t hi = std::min(at + r.source_text.size(), line.src_end);
    // Example: range [100,140), want 40, an occurrence at 90 of 40 bytes gives overlap [100,130),
    // and 2*30 = 60 >= 40, so the line is located.
    if (hi > lo && 2 * (hi - lo) >= want) return true;
  }
  return false;
}

// Read lines and ad-libs are counted apart; errors are counted in injected errors, not in lines.
struct Figures {
  std::size_t read_lines = 0, located = 0;
  std::size_t ad_libs = 0, ad_libs_unmatched = 0;
  std::size_t errors = 0, errors_fixed = 0;
  std::size_t clean_lines = 0, clean_changed = 0;
  double millis = 0;
};

// Only the alignment call is timed, once, so the figure is a single run rather than an average.
// results[i] is taken as the answer for rec.lines[i].
Figures measure(const Recording& rec, bool robust) {
  std::vector<Subtitle> subs;
  for (const ReadLine& l : rec.lines) subs.push_back(l.subtitle);
  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<SubtitleResult> results =
      robust ? run_robust_align(subs, rec.script, true) : run_exact_align(subs, rec.script, true);
  const auto t1 = std::chrono::steady_clock::now();
  Figures f;
  f.millis = std::chrono::duration<double, std::milli>(t1 - t0).count();
  for (std::size_t i = 0; i < rec.lines.size(); ++i) {
    const ReadLine& line = rec.lines[i];
    const SubtitleResult& r = results[i];
    // A result counts as changing its line only when it would be selected by default: matched,
    // confidence at least 0.8 and at least one diff.
    const bool selected = r.matched && r.confidence >= 0.8 && !r.diffs.empty();
    // For an ad-lib the wanted outcome is no match; ad-libs take no part in the other figures.
    if (line.ad_lib) {
      ++f.ad_libs;
      if (!r.matched) ++f.ad_libs_unmatched;
      continue;
    }
    ++f.read_lines;
    const bool here = located(line, r, rec.script);
    if (here) ++f.located;
    const bool right = content_of(r.corrected_text) == content_of(line.truth);
    // With --misses and in robust mode only, a line is printed when it is not located, wrongly
    // changed, or has errors left unfixed; the label takes the first of these that holds.
    if (g_show_misses && robust && (!here || (selected && !right) || (line.errors > 0 && !(selected && right)))) {
      std::printf("  #%u %s errors %d: \"%s\" -> \"%s\" (truth \"%s\", %.3f, %s)\n", line.subtitle.index,
                  !here ? "not located" : selected && !right ? "wrongly changed" : "not fixed", line.errors,
                  line.subtitle.text.c_str(), r.corrected_text.c_str(), line.truth.c_str(), r.confidence,
                  r.note.c_str());
    }
    // A line's errors count as fixed all together or not at all. A clean line counts as changed
    // only when a selected result gives wrong content, so a selected result that keeps the content
    // does not.
    if (line.errors > 0) {
      f.errors += static_cast<std::size_t>(line.errors);
      if (selected && right) f.errors_fixed += static_cast<std::size_t>(line.errors);
    } else {
      ++f.clean_lines;
      if (selected && !right) ++f.clean_changed;
    }
  }
  return f;
}

// An empty denominator gives 0.0, e.g. a recording with no ad-libs shows 0.0% left.
double pct(std::size_t a, std::size_t b) { return b == 0 ? 0.0 : 100.0 * static_cast<double>(a) / static_cast<double>(b); }

void report(const Recording& rec) {
  std::size_t errors = 0;
  for (const ReadLine& l : rec.lines) errors += static_cast<std::size_t>(l.errors);
  std::printf("recording: seed %llu, %zu subtitles, script %zu bytes, %zu skipped paragraphs (%zu characters), "
              "%zu injected errors\n",
              static_cast<unsigned long long>(g_params.seed), rec.lines.size(), rec.script.size(),
              rec.skipped_paragraphs, rec.skipped_chars, errors);
  std::printf("%-7s %9s %12s %14s %16s %9s\n", "mode", "located", "ad-libs left", "errors fixed", "clean changed",
              "time ms");
  // Exact mode is measured first, then robust, each on the same recording.
  for (bool robust : {false, true}) {
    const Figures f = measure(rec, robust);
    std::printf("%-7s %8.1f%% %11.1f%% %13.1f%% %8zu of %-5zu %9.1f\n", robust ? "robust" : "exact",
                pct(f.located, f.read_lines), pct(f.ad_libs_unmatched, f.ad_libs), pct(f.errors_fixed, f.errors),
                f.clean_changed, f.clean_lines, f.millis);
  }
  // Flushed so the table is printed before the benchmark library's own output.
  std::fflush(stdout);
}

void BM_Reading(benchmark::State& state, bool robust) {
  // Built on the first call and shared by both registered benchmarks; main has already set
  // g_params by then. The subtitle list is built outside the timed loop.
  static const Recording rec = make_recording(g_params);
  std::vector<Subtitle> subs;
  for (const ReadLine& l : rec.lines) subs.push_back(l.subtitle);
  for (auto _ : state) {
    auto results = robust ? run_robust_align(subs, rec.script, true) : run_exact_align(subs, rec.script, true);
    benchmark::DoNotOptimize(results);
  }
  state.counters["subtitles"] = static_cast<double>(subs.size());
}

}  // namespace
}  // namespace lintora::bench

int main(int argc, char** argv) {
  using namespace lintora::bench;
  std::vector<char*> rest;
  // argv[0] matches no flag and is kept in rest, which benchmark::Initialize expects. A
  // non-numeric value such as --seed=x makes std::stoull throw, and nothing here catches it.
  for (int k = 0; k < argc; ++k) {
    if (std::strncmp(argv[k], "--seed=", 7) == 0) g_params.seed = std::stoull(argv[k] + 7);
    else if (std::strncmp(argv[k], "--subtitles=", 12) == 0) g_params.max_subtitles = std::stoul(argv[k] + 12);
    else if (std::strncmp(argv[k], "--chars=", 8) == 0) g_params.script_chars = std::stoul(argv[k] + 8);
    else if (std::strcmp(argv[k], "--misses") == 0) g_show_misses = true;
    else rest.push_back(argv[k]);
  }
  // The quality table is printed before any benchmark runs.
  report(make_recording(g_params));
  benchmark::RegisterBenchmark("reading/exact", BM_Reading, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reading/robust", BM_Reading, true)->Unit(benchmark::kMillisecond);
  int n = static_cast<int>(rest.size());
  // Only the flags left over after this program's own go to the benchmark library.
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
