// Figures for kv_run_align on three generated inputs: wall time of the whole command through the
// command table (JSON records in, JSON records out), table cells filled, ns per cell, peak memory.
//
// Run (Release build):  ninja -C build -j2 align_bench && build/bench/align_bench
// Every input runs in both locating modes, "exact" and "robust"; `align_bench N MODE` runs one.
// (`align_bench N FILE` writes input N's kv_run_align arguments to FILE instead, for lintora-cmd.)
//
// Every input runs in a fresh process (the program starts itself once per input) so that the peak
// resident size (getrusage ru_maxrss) belongs to that input alone. The inputs are generated from a
// fixed seed, so every run sees the same texts:
//   1. a two-hour programme: about 2,000 subtitles of 8-18 characters read from a 40,000-character
//      script, about 6% of the characters changed (homophones, look-alikes, dropped and added
//      characters) and punctuation removed;
//   2. the same subtitles against a script ten times longer, the read part in the middle;
//   3. a mismatch: 300 subtitles against an unrelated 200,000-character script.
// "Table cells" counts the cells the recurrence fills (subtitle length x window length per table).
// Besides wall time the program prints the thread's CPU time, which a busy machine disturbs less.
// In exact mode it also prints the table fill alone, in ns per cell, for each fill path this machine
// runs (one row at a time, SSE4.2 stripes, AVX2 stripes, and the SSE4.2 and AVX2 lanes: the
// tables of one kind filled side by side, one table per lane).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "align/exact/align_engine.h"
#include "align/char_groups.h"
#include "align/kernels/dp_core.h"
#include "align/utf8.h"
#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/json.h"

namespace lintora {
namespace {

// splitmix64: the same numbers on every platform and standard library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }

 private:
  uint64_t state_;
};

std::vector<std::u32string> decode_groups(std::span<const char8_t* const> table) {
  std::vector<std::u32string> out;
  for (const char8_t* g : table) {
    std::string_view text(reinterpret_cast<const char*>(g));
    std::u32string chars;
    for (size_t at = 0; at < text.size();) {
      Utf8Char u = decode_utf8_at(text, at);
      chars.push_back(u.code);
      at += u.length;
    }
    out.push_back(chars);
  }
  return out;
}

struct Vocabulary {
  std::u32string common;  // characters of ordinary text, group characters included
  std::vector<std::u32string> homophones, shapes;

  Vocabulary() : homophones(decode_groups(homophone_groups())), shapes(decode_groups(shape_groups())) {
    const char* extra =
        "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后"
        "小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长"
        "知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最"
        "间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市"
        "眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计"
        "或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让";
    std::string_view text(extra);
    for (size_t at = 0; at < text.size();) {
      Utf8Char u = decode_utf8_at(text, at);
      common.push_back(u.code);
      at += u.length;
    }
    for (const auto& g : homophones) common += g;
    for (const auto& g : shapes) common += g;
  }

  char32_t any(Rng& rng) const { return common[rng.below(common.size())]; }

  // A different character that sounds alike (or looks alike), or none.
  static char32_t sibling(const std::vector<std::u32string>& groups, char32_t c, Rng& rng) {
    for (const auto& g : groups) {
      if (g.find(c) != std::u32string::npos && g.size() > 1) {
        char32_t other;
        do other = g[rng.below(g.size())];
        while (other == c);
        return other;
      }
    }
    return 0;
  }
};

std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

struct Input {
  std::string source;
  std::vector<std::string> subtitles;
};

std::u32string random_text(const Vocabulary& v, Rng& rng, size_t chars) {
  std::u32string out;
  while (out.size() < chars) {
    size_t sentence = 8 + rng.below(14);
    for (size_t k = 0; k < sentence && out.size() < chars; ++k) out.push_back(v.any(rng));
    if (out.size() < chars) out.push_back(rng.chance(0.6) ? U'，' : U'。');
  }
  return out;
}

// The subtitles as the recogniser heard them: pieces of 8-18 characters read in order, punctuation
// left out, about 6% of the characters changed. Now and then the reader skips a passage.
Input programme(const Vocabulary& v, Rng& rng, size_t count) {
  std::u32string script;
  Input in;
  for (size_t i = 0; i < count; ++i) {
    std::u32string piece;
    size_t length = 8 + rng.below(11);
    for (size_t k = 0; k < length; ++k) piece.push_back(v.any(rng));
    script += piece;
    if (rng.chance(0.7)) script.push_back(rng.chance(0.6) ? U'，' : U'。');
    if (rng.chance(0.12)) script += random_text(v, rng, 40 + rng.below(26));  // a passage not read aloud

    std::u32string heard;
    for (char32_t c : piece) {
      if (!rng.chance(0.06)) {
        heard.push_back(c);
        continue;
      }
      switch (rng.below(5)) {
        case 0:
        case 1: {
          char32_t s = Vocabulary::sibling(v.homophones, c, rng);
          heard.push_back(s ? s : v.any(rng));
          break;
        }
        case 2: {
          char32_t s = Vocabulary::sibling(v.shapes, c, rng);
          heard.push_back(s ? s : v.any(rng));
          break;
        }
        case 3:
          break;  // dropped
        default:
          heard.push_back(c);
          heard.push_back(v.any(rng));  // added
          break;
      }
    }
    // Two lines now and then, as an editor would break a long subtitle.
    std::string text = utf8(heard);
    if (heard.size() >= 14 && rng.chance(0.3)) text = utf8(heard.substr(0, heard.size() / 2)) + "\n" +
                                                       utf8(heard.substr(heard.size() / 2));
    in.subtitles.push_back(text);
  }
  in.source = utf8(script);
  return in;
}

Input make_input(int which) {
  Vocabulary v;
  Rng rng(20261215);
  Input base = programme(v, rng, 2000);
  if (which == 1) return base;
  if (which == 2) {
    Rng junk(7);
    size_t script_chars = 0;
    for (size_t at = 0; at < base.source.size();) {
      at += decode_utf8_at(base.source, at).length;
      ++script_chars;
    }
    std::u32string before = random_text(v, junk, script_chars * 9 / 2);
    std::u32string after = random_text(v, junk, script_chars * 9 / 2);
    base.source = utf8(before) + base.source + utf8(after);
    return base;
  }
  Rng other(99);
  Input mismatch;
  mismatch.subtitles.assign(base.subtitles.begin(), base.subtitles.begin() + 300);
  mismatch.source = utf8(random_text(v, other, 200000));
  return mismatch;
}

// CPU time of this thread: unlike wall time it leaves out time spent waiting for a busy machine.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long max_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The table fill alone, on every path this machine runs: the tables of the run's final matching
// (the fitting search, the full row and the full alignment of each subtitle in its range) and of
// its locating (each subtitle against the window that follows its start), filled again and again.
void fill_figures(const Input& in) {
  PreparedSource src = prepare_source(in.source);
  std::vector<PreparedSubtitle> subs;
  for (const std::string& t : in.subtitles) subs.push_back(prepare_subtitle(t));
  DpWorkspace ws;
  const std::vector<size_t> starts = estimate_starts(src, subs, ws);
  const std::vector<size_t> b = refine_boundaries(src, subs, starts, ws);
  const size_t ls = src.size();
  // The same tables as one batch per kind, for the fill in lanes (tables side by side).
  std::vector<TablePair> ranges, windows;
  for (size_t i = 0; i < subs.size(); ++i) {
    if (subs[i].size() == 0) continue;
    const size_t a = std::min(b[i], ls), e = std::min(ls, b[i + 1]);
    if (e > a) ranges.push_back({subs[i].view(), src.view(a, e)});
    const size_t s = std::min(starts[i], ls), w = std::min(ls, s + 2 * subs[i].size() + 80);
    if (w > s) windows.push_back({subs[i].view(), src.view(s, w)});
  }
  std::vector<FitRow> fits;
  std::vector<FullRow> fulls;
  std::vector<Alignment> aligned;
  std::printf("  table fill alone (CPU time, median of 7; the paths take turns, so they share the load):\n");
  struct Way {
    FillPath path;
    bool lanes;
    std::vector<double> ns;
  };
  std::vector<Way> ways;
  for (bool lanes : {false, true}) {
    for (FillPath path : {FillPath::kScalar, FillPath::kSse42, FillPath::kAvx2}) {
      if (path <= best_fill_path() && !(lanes && path == FillPath::kScalar)) ways.push_back({path, lanes, {}});
    }
  }
  for (int rep = 0; rep < 7; ++rep) {
    for (Way& way : ways) {
      force_fill_path(way.path);
      const uint64_t cells0 = dp_cells_filled();
      const double c0 = thread_cpu_ms();
      if (way.lanes) {
        ws.fit_rows(ranges, fits);
        ws.full_rows(ranges, fulls);
        ws.align_all(ranges, aligned);
        ws.fit_rows(windows, fits);
      } else {
        for (const TablePair& p : ranges) {
          ws.fit_row(p.t, p.w);
          ws.full_row(p.t, p.w);
          ws.align(p.t, p.w);
        }
        for (const TablePair& p : windows) ws.fit_row(p.t, p.w);
      }
      way.ns.push_back((thread_cpu_ms() - c0) * 1e6 / static_cast<double>(dp_cells_filled() - cells0));
    }
  }
  for (Way& way : ways) {
    std::sort(way.ns.begin(), way.ns.end());
    const std::string name = std::string(fill_path_name(way.path)) + (way.lanes ? " lanes" : "");
    std::printf("    %-13s %.2f ns per cell (best %.2f)\n", name.c_str(), way.ns[way.ns.size() / 2], way.ns.front());
  }
  force_fill_path(std::nullopt);
}

int run_one(int which, const char* write_to, const std::string& mode) {
  Input in = make_input(which);
  Json args = Json::object();
  args["subtitles"] = Json::array();
  uint32_t index = 1;
  for (const std::string& t : in.subtitles) {
    uint64_t start = index * 3000ull;
    args["subtitles"].push_back({{"index", index++}, {"start_ms", start}, {"end_ms", start + 2500}, {"text", t}});
  }
  args["source"] = in.source;
  args["opts"] = {{"flag_punct", true}, {"mode", mode}};
  if (write_to != nullptr) {
    FILE* f = std::fopen(write_to, "wb");
    if (f == nullptr) return 1;
    std::string text = args.dump();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return 0;
  }
  size_t source_chars = 0;
  for (size_t at = 0; at < in.source.size();) {
    at += decode_utf8_at(in.source, at).length;
    ++source_chars;
  }

  const CommandTable table = build_command_table();
  AppContext ctx;
  const long rss_before = max_rss_kib();
  const uint64_t cells_before = dp_cells_filled();
  const int runs = which == 1 ? 15 : 3;
  std::vector<double> ms, cpu_ms, plain_ms, plain_cpu_ms;
  uint64_t plain_cells = 0;
  Json out;
  // One call as the window and the runner make it: they hand over the arguments they parsed (the
  // copy stands for that parse) and take the answer as JSON text. Times go to wall and cpu.
  const auto timed_call = [&](std::vector<double>& wall, std::vector<double>& cpu) -> Result<std::string> {
    Json call_args = args;
    const double c0 = thread_cpu_ms();
    auto t0 = std::chrono::steady_clock::now();
    Result<Answer> result = table.call_answer("kv_run_align", std::move(call_args), ctx);
    std::string text = result.ok() ? result->text() : std::string();
    auto t1 = std::chrono::steady_clock::now();
    cpu.push_back(thread_cpu_ms() - c0);
    wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (!result.ok()) return fail(result.error());
    return text;
  };
  for (int r = 0; r < runs; ++r) {
    // The same call with every table filled one at a time, run by run between the others, for the
    // gain of the lane fill measured under the same load (not counted in the cells; the peak memory
    // covers both).
    use_lane_fill(false);
    const uint64_t cells0 = dp_cells_filled();
    (void)timed_call(plain_ms, plain_cpu_ms);
    plain_cells += dp_cells_filled() - cells0;
    use_lane_fill(true);
    auto text = timed_call(ms, cpu_ms);
    if (!text.ok()) {
      std::fprintf(stderr, "kv_run_align failed: %s\n", text.error().c_str());
      return 1;
    }
    if (r + 1 == runs) out = Json::parse(*text);
  }
  const uint64_t cells = (dp_cells_filled() - cells_before - plain_cells) / runs;
  const long rss_after = max_rss_kib();
  std::sort(ms.begin(), ms.end());
  std::sort(cpu_ms.begin(), cpu_ms.end());
  const double median = ms[ms.size() / 2];
  size_t matched = 0;
  for (const Json& r : out) matched += r["matched"].get<bool>();
  std::printf("input %d, %s mode: %zu subtitles, %zu source characters, %zu matched\n", which, mode.c_str(),
              in.subtitles.size(), source_chars, matched);
  const double cpu = cpu_ms[cpu_ms.size() / 2];
  std::printf("  wall time %.2f ms (median of %d, best %.2f ms); thread CPU time %.2f ms\n", median, runs,
              ms.front(), cpu);
  std::sort(plain_ms.begin(), plain_ms.end());
  std::sort(plain_cpu_ms.begin(), plain_cpu_ms.end());
  std::printf("  tables one at a time: wall time %.2f ms (median of %d, best %.2f ms); thread CPU time %.2f ms\n",
              plain_ms[plain_ms.size() / 2], runs, plain_ms.front(), plain_cpu_ms[plain_cpu_ms.size() / 2]);
  std::printf("  table cells %llu, %.2f ns per cell (wall), %.2f ns per cell (CPU)\n",
              static_cast<unsigned long long>(cells), median * 1e6 / static_cast<double>(cells),
              cpu * 1e6 / static_cast<double>(cells));
  std::printf("  peak memory %.1f MiB (%.1f MiB before the first call)\n", rss_after / 1024.0,
              rss_before / 1024.0);
  if (mode == "exact") fill_figures(in);
  return 0;
}

}  // namespace
}  // namespace lintora

int main(int argc, char** argv) {
  const auto is_mode = [](const std::string& m) { return m == "exact" || m == "robust"; };
  if (argc == 2) return lintora::run_one(std::atoi(argv[1]), nullptr, "exact");
  if (argc == 3 && is_mode(argv[2])) return lintora::run_one(std::atoi(argv[1]), nullptr, argv[2]);
  if (argc == 3) return lintora::run_one(std::atoi(argv[1]), argv[2], "exact");
  int status_all = 0;
  for (const char* which : {"1", "2", "3"}) {
    for (const char* mode : {"exact", "robust"}) {
      std::fflush(stdout);
      pid_t pid = fork();
      if (pid == 0) {
        execl("/proc/self/exe", argv[0], which, mode, static_cast<char*>(nullptr));
        std::perror("execl");
        _exit(127);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) status_all = 1;
    }
  }
  return status_all;
}
