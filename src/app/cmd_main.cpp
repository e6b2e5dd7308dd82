// lintora-cmd: calls one command of the table headlessly.
//   lintora-cmd [--save-path P] <command>   (JSON arguments on standard input; empty means {})
// Prints the JSON result and exits 0, or the failure message on standard error and exits 1.
// Events are written to standard error as "event <name> <json>" lines.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/json.h"
#include "core/large_heap.h"

namespace {

class CliContext : public lintora::AppContext {
 public:
  explicit CliContext(std::optional<std::string> save_path) : save_path_(std::move(save_path)) {}

  void emit(const std::string& event, const lintora::Json& payload) override {
    std::lock_guard<std::mutex> lock(mu_);
    std::cerr << "event " << event << " " << lintora::dump_json(payload) << "\n";
  }
  // The runner has no window: a save dialog answers the path given on the command line.
  std::optional<std::string> save_dialog(const lintora::SaveDialogOptions&) override { return save_path_; }
  void request_exit(int code) override { exit_code_ = code; }

  std::optional<int> exit_code_;

 private:
  std::mutex mu_;
  std::optional<std::string> save_path_;
};

// All of standard input, read in large blocks (a file's size is known in advance).
bool read_all_input(std::string& out) {
  struct stat st {};
  size_t block = 1 << 16;
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    block = static_cast<size_t>(st.st_size) + 1;  // one more byte to see the end at once
  }
  size_t used = 0;
  for (;;) {
    if (out.size() - used < block) out.resize(used + block);
    const ssize_t n = read(STDIN_FILENO, out.data() + used, out.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    used += static_cast<size_t>(n);
  }
  out.resize(used);
  return true;
}

int usage() {
  std::cerr << "usage: lintora-cmd [--save-path PATH] <command>  (JSON arguments on standard input)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // One run builds its answer once and exits: the heap grows in one large step.
  lintora::prepare_large_heap(size_t{64} << 20);
  std::optional<std::string> save_path;
  std::string command;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--save-path") == 0 && i + 1 < argc) {
      save_path = argv[++i];
    } else if (std::strcmp(argv[i], "--list") == 0) {
      for (const auto& name : lintora::build_command_table().names()) std::cout << name << "\n";
      return 0;
    } else if (command.empty() && argv[i][0] != '-') {
      command = argv[i];
    } else {
      return usage();
    }
  }
  if (command.empty()) return usage();

  std::string input;
  if (!read_all_input(input)) {
    std::cerr << "cannot read standard input\n";
    return 2;
  }
  lintora::Json args = lintora::Json::object();
  if (input.find_first_not_of(" \t\r\n") != std::string::npos) {
    if (auto depth = lintora::check_json_depth(input); !depth.ok()) {
      std::cerr << depth.error() << "\n";
      return 2;
    }
    args = lintora::Json::parse(input, nullptr, false);
    if (args.is_discarded()) {
      std::cerr << "arguments on standard input are not valid JSON\n";
      return 2;
    }
  }

  const lintora::CommandTable table = lintora::build_command_table();
  CliContext ctx(save_path);
  input = std::string();  // the parsed arguments hold what is needed
  auto result = table.call_answer(command, std::move(args), ctx);
  if (!result.ok()) {
    std::cerr << result.error() << "\n";
    return 1;
  }
  const std::string text = std::move(result).value().text();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  if (std::fflush(stdout) != 0) {
    std::cerr << "cannot write standard output\n";
    return 2;
  }
  // Everything is written: freeing a large answer's records piece by piece would only delay the end.
  std::_Exit(ctx.exit_code_.value_or(0));
}
