// Figures for one very long subtitle line through kv_run_align: wall and CPU time and peak memory
// (getrusage ru_maxrss) of the exact mode (which refuses it) and the robust mode (which aligns it in
// pieces), for lines of 5,000 (the exact mode's limit), 10,000, 100,000 and 200,000 characters read
// from a script of the same text with about 2% of the characters changed.
//
// Run (Release build):  ninja -C build -j2 long_line_bench && build/bench/long_line_bench
// Each case runs in a fresh process so that the peak belongs to it alone; `long_line_bench N MODE` runs one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "align/utf8.h"
#include "app/all_commands.h"
#include "core/command_table.h"
#include "../tests/native/long_texts.h"
#include "core/json.h"

namespace {

using namespace lintora;

int run_one(size_t n, const std::string& mode) {
  std::string script, line;
  testing::make_long_texts(n, script, line, 12345);
  Json args = {{"subtitles", Json::array({Json{{"index", 1}, {"start_ms", 0}, {"end_ms", 1000}, {"text", line}}})},
               {"source", script},
               {"opts", Json{{"mode", mode}}}};
  const CommandTable table = build_command_table();
  AppContext ctx;
  const auto wall0 = std::chrono::steady_clock::now();
  const std::clock_t cpu0 = std::clock();
  auto out = table.call("kv_run_align", std::move(args), ctx);
  const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::string outcome;
  if (!out.ok()) {
    outcome = "refused: " + out.error();
  } else {
    const Json& r = (*out)[0];
    outcome = std::string(r["matched"].get<bool>() ? "matched" : "unmatched") + ", confidence " +
              std::to_string(r["confidence"].get<double>()) + ", " + std::to_string(r["diffs"].size()) + " differences";
  }
  std::printf("%7zu chars  %-6s  wall %7.2f s  cpu %7.2f s  peak %6ld MB  %s\n", n, mode.c_str(), wall, cpu,
              usage.ru_maxrss / 1024, outcome.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) return run_one(std::strtoull(argv[1], nullptr, 10), argv[2]);
  for (const char* n : {"5000", "10000", "100000", "200000"}) {
    for (const char* mode : {"exact", "robust"}) {
      const pid_t pid = fork();
      if (pid == 0) {
        execl("/proc/self/exe", argv[0], n, mode, static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      std::fflush(stdout);
    }
  }
  return 0;
}
