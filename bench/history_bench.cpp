// History store figures with 20 stored runs of a two-hour programme (2,857 subtitles, one in three with
// differences): each of the four commands through the command table, as the page calls them, and the
// first use of an older single history.json of the same 20 runs. Prints figures only.
//
//   build/bench/history_bench [subtitles]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "app/history.h"
#include "core/os_error.h"

namespace {

using namespace lintora;
namespace fs = std::filesystem;

std::string hanzi(uint64_t& seed, size_t n) {
  static const char* kChars[] = {"的", "一", "是", "不", "了", "在", "人", "有", "我", "他", "这", "个", "们", "中",
                                 "来", "上", "大", "为", "和", "国", "地", "到", "以", "说", "时", "要", "就", "出"};
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    // A 64-bit linear congruential step; the pick below uses the bits from 33 up, taken modulo the
    // 28 characters of kChars.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    s += kChars[(seed >> 33) % (sizeof kChars / sizeof kChars[0])];
  }
  return s;
}

// Every call starts from seed 42, so runs built with the same n hold identical texts and differ
// only in the id set later. Each subtitle is 14 characters, starts 2,500 ms after the previous one
// and lasts 2,400 ms. Cues with i % 3 == 0 carry one replacement and one punctuation difference.
HistoryRecord programme(const std::string& id, size_t n) {
  uint64_t seed = 42;
  HistoryRecord r;
  r.id = id;
  r.time = "2025-03-08 14:05:09";
  r.sub_name = "两小时节目.srt";
  r.format = "SRT";
  r.source_name = "讲稿.docx";
  for (size_t i = 0; i < n; ++i) {
    // The seed is passed by reference, so each call continues the sequence where the previous
    // subtitle's text stopped.
    const std::string text = hanzi(seed, 14);
    const uint32_t index = static_cast<uint32_t>(i + 1);
    const uint64_t start = i * 2500;
    r.subs.push_back({index, start, start + 2400, text});
    SubtitleResult res{index, true, 0.93, text, text, {}, "高置信"};
    if (i % 3 == 0) {
      res.diffs.push_back({"replace", "在", "再", 6, 6, "疑似同音"});
      res.diffs.push_back({"punct", "", "，", 12, 12, ""});
    }
    r.results.push_back(res);
    r.source += text + "，";
  }
  r.sub_count = n;
  // Each subtitle contributes its 14 characters plus the appended comma, hence 15 per subtitle.
  r.source_chars = n * 15;
  // This counts the indices with i % 3 == 0 in [0, n): for n = 2857 they are 0, 3, …, 2856, which
  // is 953, and (2857 + 2) / 3 = 953.
  r.diff_count = (n + 2) / 3;
  r.applied_count = r.diff_count;
  return r;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Figures {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  // Sorts in place and takes the upper middle element, so an even count gives the higher of the
  // two middle values. It needs at least one figure.
  double median() {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  double max() { return *std::max_element(v.begin(), v.end()); }
};

// Figures is taken by value, so the sort inside median leaves the caller's copy unchanged.
void print(const char* what, Figures f, const char* target) {
  std::printf("%-34s median %7.1f ms   max %7.1f ms   (target %s)\n", what, f.median(), f.max(), target);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t n = argc > 1 ? std::stoul(argv[1]) : 2857;
  std::string tmpl = (fs::temp_directory_path() / "lintora-history-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the template is a writable std::string and
  // not a literal.
  const std::string base = ::mkdtemp(tmpl.data());
  ::setenv("XDG_DATA_HOME", base.c_str(), 1);
  const CommandTable table = build_command_table();
  AppContext ctx;
  // Any failed command prints its error and ends the program, so every printed figure comes from
  // successful calls only.
  auto call = [&](const char* name, Json args) {
    auto r = table.call(name, std::move(args), ctx);
    if (!r.ok()) {
      std::fprintf(stderr, "%s: %s\n", name, r.error().c_str());
      std::exit(1);
    }
    return std::move(r).value();
  };

  const HistoryRecord run = programme("run", n);
  const Json run_json = to_json(run);
  std::printf("one run: %zu subtitles, %.2f MB of JSON\n", n, run_json.dump().size() / 1e6);

  // The page sends the whole record as JSON; the command decodes it and stores it.
  Figures add, list, load, del;
  // These 20 adds fill the store; the later ten each go past 20.
  for (int k = 0; k < 20; ++k) {
    Json rec = run_json;
    rec["id"] = "run" + std::to_string(k);
    const auto t0 = std::chrono::steady_clock::now();
    call("kv_history_add", {{"record", std::move(rec)}});
    add.add(ms_since(t0));
  }
  for (int k = 0; k < 10; ++k) {
    // With 20 runs stored: the 21st trims the oldest.
    Json rec = run_json;
    rec["id"] = "more" + std::to_string(k);
    const auto t0 = std::chrono::steady_clock::now();
    call("kv_history_add", {{"record", std::move(rec)}});
    add.add(ms_since(t0));
  }
  for (int k = 0; k < 20; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    Json listed = call("kv_history_list", Json::object());
    list.add(ms_since(t0));
    // After 30 adds the store must list exactly 20 runs. Any other count means trimming did not
    // hold, and the program exits with status 1.
    if (listed.size() != 20) return 1;
  }
  for (int k = 0; k < 10; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    // run10 to run19 are the ids still stored once the ten extra adds have trimmed the oldest. The
    // delete loop then removes these same ids, so every timed delete hits a stored run.
    Json loaded = call("kv_history_load", {{"id", "run" + std::to_string(10 + k)}});
    load.add(ms_since(t0));
  }
  for (int k = 0; k < 10; ++k) {
    const std::string id = "run" + std::to_string(10 + k);
    const auto t0 = std::chrono::steady_clock::now();
    call("kv_history_delete", {{"id", id}});
    del.add(ms_since(t0));
  }
  std::printf("20 stored runs of %zu subtitles:\n", n);
  print("kv_history_add (incl. decoding)", add, "< 100 ms");
  print("kv_history_list", list, "< 20 ms");
  print("kv_history_load (incl. encoding)", load, "< 150 ms");
  print("kv_history_delete", del, "< 50 ms");

  // First use after an update: an older history.json of 20 such runs is taken over once.
  const std::string folder = base + "/com.koravex.lintora";
  // Without the per-run history folder, only the older history.json is left for the next list call
  // to find.
  fs::remove_all(folder + "/history");
  std::vector<HistoryRecord> runs;
  for (int k = 0; k < 20; ++k) {
    HistoryRecord r = run;
    r.id = "old" + std::to_string(k);
    runs.push_back(std::move(r));
  }
  if (!save_history_file(folder + "/history.json", runs).ok()) return 1;
  const double legacy_mb = fs::file_size(folder + "/history.json") / 1e6;
  // This first list includes the one-time takeover of history.json; the second call below shows
  // what a list costs afterwards.
  auto t0 = std::chrono::steady_clock::now();
  Json listed = call("kv_history_list", Json::object());
  std::printf("taking over an older history.json (%.1f MB, 20 runs): %.0f ms once, then list as above (%zu runs)\n",
              legacy_mb, ms_since(t0), listed.size());
  t0 = std::chrono::steady_clock::now();
  call("kv_history_list", Json::object());
  std::printf("the next kv_history_list: %.1f ms\n", ms_since(t0));

  // The error_code overload keeps a failed cleanup from throwing at the very end.
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
