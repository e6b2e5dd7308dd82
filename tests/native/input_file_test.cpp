// Input files: pipes and devices are refused at once, large files with their size, deep JSON before parsing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/input_file.h"
#include "core/json.h"
#include "core/os_error.h"
#include "temp_dir.h"

namespace lintora {
namespace {

const std::string kNotRegular = "不是普通文件（管道、设备或套接字），无法读取";

// Runs the read on another thread so that a reader that blocks fails the test instead of hanging it.
Result<std::string> read_within_seconds(const std::string& path, uint64_t max_bytes) {
  auto done = std::async(std::launch::async, [=] { return read_input_file(path, max_bytes); });
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << path << " blocked";
    std::quick_exit(1);
  }
  return done.get();
}

TEST(InputFile, RefusesWhatIsNotARegularFile) {
  testing::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    SCOPED_TRACE(path);
    auto r = read_within_seconds(path, kMaxInputFileBytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kNotRegular);
  }
  // the general reader refuses them too
  EXPECT_EQ(read_whole_file("/dev/zero").error(), kNotRegular);
  EXPECT_EQ(read_whole_file(dir.path()).error(), os_error_text(EISDIR));
}

TEST(InputFile, CommandsRefuseAPipeAndALargeFile) {
  testing::TempDir dir;
  const std::string fifo = dir.file("管道.srt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = dir.file("big.srt");
  {
    std::ofstream out(big, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(kMaxInputFileBytes + 3 * 1024 * 1024 / 10));
    out.put('x');
  }
  const CommandTable table = build_command_table();
  AppContext ctx;
  auto call = [&](const char* name, const std::string& path) {
    auto done = std::async(std::launch::async, [&] { return table.call(name, Json{{"path", path}}, ctx); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) std::quick_exit(1);
    return done.get();
  };
  EXPECT_EQ(call("kv_parse_subtitle", fifo).error(), "读取字幕文件失败：" + kNotRegular);
  EXPECT_EQ(call("kv_parse_source", fifo).error(), "读取原文失败：" + kNotRegular);
  EXPECT_EQ(call("kv_parse_subtitle", big).error(), "读取字幕文件失败：文件过大（64.3 MB），超过 64 MB 上限");
  EXPECT_EQ(call("kv_parse_source", big).error(), "读取原文失败：文件过大（64.3 MB），超过 64 MB 上限");
}

TEST(InputFile, SizeCapCountsExactly) {
  testing::TempDir dir;
  const std::string path = dir.file("a.txt");
  ASSERT_TRUE(write_whole_file(path, "12345").ok());
  EXPECT_EQ(*read_input_file(path, 5), "12345");
  EXPECT_EQ(read_input_file(path, 4).error(), "文件过大（0.0 MB），超过 0.0 MB 上限");
}

TEST(InputFile, ReadsEveryByteOfFilesOfAnySize) {
  testing::TempDir dir;
  // around the sizes the reader grows its text by, with every byte value (zeros too)
  for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{3} << 20 | 7}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const std::string path = dir.file(std::to_string(size) + ".bin");
    ASSERT_TRUE(write_whole_file(path, bytes).ok());
    auto r = read_input_file(path, kMaxInputFileBytes);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->size(), size);
    EXPECT_TRUE(*r == bytes);
  }
  // a regular file that reports no size but has content is read to its end all the same
  auto status = read_input_file("/proc/self/status", kMaxInputFileBytes);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
  EXPECT_EQ(status->back(), '\n');
}

TEST(JsonDepth, DeepNestingIsRefusedBeforeParsing) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"256 arrays", std::string(256, '[') + std::string(256, ']'), true},
      {"257 arrays", std::string(257, '[') + std::string(257, ']'), false},
      {"100,000 levels under an unused key", "{\"path\":\"a\",\"x\":" + std::string(100000, '[') + "}", false},
      {"mixed objects and arrays", std::string(200, '[') + std::string(100, '{'), false},
      // brackets inside strings do not count, escaped quotes do not end the string
      {"brackets in a string", "{\"a\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}", true},
      {"closing resets depth", std::string(200, '[') + std::string(200, ']') + std::string(200, '[') + std::string(200, ']'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_json_depth(c.text).ok(), c.ok);
    auto parsed = parse_json_text(c.text);
    if (!c.ok) {
      EXPECT_EQ(parsed.error(), "参数嵌套超过 256 层，已拒绝");
    }
  }
  EXPECT_EQ(parse_json_text("{").error(), "参数不是有效的 JSON");
}

// The runner refuses deep arguments with the message and exit code 2 instead of crashing.
TEST(JsonDepth, RunnerRefusesDeepArguments) {
  testing::TempDir dir;
  const std::string input = dir.file("args.json");
  ASSERT_TRUE(write_whole_file(input, "{\"path\":\"a\",\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}").ok());
  const std::string out = dir.file("err.txt");
  const std::string command = std::string(LINTORA_BINARY_DIR) + "/src/app/lintora-cmd kv_parse_subtitle < '" + input +
                              "' 2> '" + out + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(*read_whole_file(out), "参数嵌套超过 256 层，已拒绝\n");
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// Peak resident memory of this process so far, in MB.
long peak_rss_mb() {
  struct rusage use {};
  ::getrusage(RUSAGE_SELF, &use);
  return use.ru_maxrss / 1024;
}

// Every command that reads a file the user chose refuses an oversized one from its size alone:
// the files here are sparse, so reading any of them whole would show in the peak memory.
TEST(InputFile, EveryUserFileReadIsCappedBeforeReading) {
  testing::TempDir dir;
  auto sparse = [&](const std::string& name, uint64_t size) {
    const std::string path = dir.file(name);
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put('x');
    return path;
  };
  const std::string huge = sparse("huge.srt", 1ull << 30);
  const std::string dict = sparse("dict.csv", kMaxDictFileBytes + 1);
  const CommandTable table = build_command_table();
  AppContext ctx;
  const Json one_cue = Json::array({{{"index", 1}, {"start_ms", 0}, {"end_ms", 1000}, {"text", "甲"}}});
  struct Case {
    const char* command;
    Json args;
    std::string message;
  };
  const std::string gig = "文件过大（1024 MB），超过 64 MB 上限";
  const Case cases[] = {
      {"kv_subtitle_layout", {{"path", huge}}, "读取字幕文件失败：" + gig},
      {"kv_export_subtitle",
       {{"subtitles", one_cue}, {"path", dir.file("out.srt")}, {"format", "SRT"}, {"original_path", huge}},
       "原文件已变化：" + gig},
      {"kv_dict_import", {{"path", huge}}, "导入词库失败：文件过大（1024 MB），超过 1 MB 上限"},
      {"kv_dict_import", {{"path", dict}}, "导入词库失败：文件过大（1.0 MB），超过 1 MB 上限"},
  };
  const long before = peak_rss_mb();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto r = table.call(c.command, c.args, ctx);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.srt")));
  EXPECT_LT(peak_rss_mb() - before, 64);
  // the general reader holds every other file (history, kept work) to the same cap
  EXPECT_EQ(read_whole_file(huge).error(), gig);
}

}  // namespace
}  // namespace lintora
