// The command-line runner: its answer on standard output is the table's answer, whole, even though
// the runner ends without freeing what it built; an answer it cannot write is a failure; and a
// command that stays offline does not load the HTTP library.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/all_commands.h"
#include "core/os_error.h"
#include "core/command_table.h"
#include "core/json.h"
#include "temp_dir.h"

namespace lintora {
namespace {

const std::string kRunner = std::string(LINTORA_BINARY_DIR) + "/src/app/lintora-cmd";

int run(const std::string& line) {
  const int status = std::system(line.c_str());
  EXPECT_TRUE(WIFEXITED(status)) << line;
  return WEXITSTATUS(status);
}

// A file of many cues: the answer is megabytes, far past any output buffer.
std::string many_cues(int count) {
  std::string srt;
  for (int k = 0; k < count; ++k) {
    const int s = k % 60, m = k / 60 % 60, h = k / 3600;
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\n", k + 1, h, m, s, h, m, s);
    srt += stamp;
    srt += k % 3 == 0 ? "今天我们来聊一聊字幕校对\n第二行 \"引号\"\n\n" : "Speech recognition 识别结果\n\n";
  }
  return srt;
}

TEST(CmdRunner, LargeAnswerIsWrittenWhole) {
  testing::TempDir dir;
  const std::string srt = dir.file("many.srt");
  ASSERT_TRUE(write_whole_file(srt, many_cues(30000)).ok());
  const std::string args = dir.file("args.json");
  ASSERT_TRUE(write_whole_file(args, dump_json(Json{{"path", srt}})).ok());

  const std::string out = dir.file("out.json");
  EXPECT_EQ(run(kRunner + " kv_parse_subtitle < '" + args + "' > '" + out + "'"), 0);

  AppContext ctx;
  auto expected = build_command_table().call_answer("kv_parse_subtitle", Json{{"path", srt}}, ctx);
  ASSERT_TRUE(expected.ok()) << expected.error();
  const std::string text = std::move(expected).value().text();
  ASSERT_GT(text.size(), size_t{1} << 20);
  EXPECT_EQ(*read_whole_file(out), text + "\n");
}

TEST(CmdRunner, AnswerThatCannotBeWrittenFails) {
  testing::TempDir dir;
  const std::string err = dir.file("err.txt");
  EXPECT_EQ(run(kRunner + " kv_app_version < /dev/null > /dev/full 2> '" + err + "'"), 2);
  EXPECT_EQ(*read_whole_file(err), "cannot write standard output\n");
}

// libcurl and the libraries it pulls in cost a short run more than its work: only a command that
// goes online opens it.
TEST(CmdRunner, OfflineCommandDoesNotLoadTheHttpLibrary) {
  testing::TempDir dir;
  const std::string err = dir.file("loader.txt");
  EXPECT_EQ(run("LD_DEBUG=files " + kRunner + " kv_app_version < /dev/null > /dev/null 2> '" + err + "'"), 0);
  const std::string loaded = *read_whole_file(err);
  ASSERT_NE(loaded.find("file=libc.so.6"), std::string::npos) << "the loader's trace is missing:\n" << loaded;
  EXPECT_EQ(loaded.find("libcurl"), std::string::npos) << loaded;
}

}  // namespace
}  // namespace lintora
