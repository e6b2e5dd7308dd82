// Whole-file writes: a new file or a replaced one appears whole, and a failed write (a full disk, a
// missing folder) leaves the old file as it was and no temporary file behind, for every command
// that writes a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/all_commands.h"
#include "core/atomic_file.h"
#include "core/command_table.h"
#include "core/input_file.h"
#include "core/os_error.h"
#include "temp_dir.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.emplace("lintora-atomic");
    dir_ = temp_->path();
  }
  void TearDown() override { temp_.reset(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::optional<testing::TempDir> temp_;
  std::string dir_;
};

// Runs fn with writes beyond `limit` bytes failing as on a full disk (EFBIG; works as root too).
template <class Fn>
auto with_file_size_limit(rlim_t limit, Fn fn) {
  struct sigaction ignore {}, old_action {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = limit;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto out = fn();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old_action, nullptr);
  return out;
}

TEST_F(AtomicFileTest, WritesNewAndReplacedFilesWhole) {
  struct Case {
    const char* name;
    const char* old;  // nullptr: no file yet
    std::string bytes;
  } cases[] = {
      {"new file", nullptr, "新的内容"},
      {"replaced longer file", "一段很长很长很长的旧内容", "短"},
      {"replaced by nothing", "旧", ""},
      {"big", "旧", std::string(1 << 20, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/out.txt";
    fs::remove(path);
    if (c.old != nullptr) {
      ASSERT_TRUE(write_file_atomically(path, c.old).ok());
    }
    ASSERT_TRUE(write_file_atomically(path, c.bytes).ok());
    EXPECT_EQ(read_whole_file(path).value(), c.bytes);
    EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
  }
  struct stat st {};
  ASSERT_EQ(::chmod((dir_ + "/out.txt").c_str(), 0600), 0);
  ASSERT_TRUE(write_file_atomically(dir_ + "/out.txt", "x").ok());
  ASSERT_EQ(::stat((dir_ + "/out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // a replaced file keeps its permissions

  // Writing through a link replaces the file it points to and keeps the link.
  ASSERT_EQ(::symlink("out.txt", (dir_ + "/link.txt").c_str()), 0);
  ASSERT_TRUE(write_file_atomically(dir_ + "/link.txt", "through the link").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link.txt"));
  EXPECT_EQ(read_whole_file(dir_ + "/out.txt").value(), "through the link");
}

TEST_F(AtomicFileTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  const std::string path = dir_ + "/keep.srt";
  ASSERT_TRUE(write_file_atomically(path, "旧的字幕").ok());
  fs::create_directory(dir_ + "/folder");
  struct Case {
    const char* name;
    std::function<Status()> write;
    const char* message;
  } cases[] = {
      {"full disk", [&] { return with_file_size_limit(64, [&] { return write_file_atomically(path, std::string(4096, 'y')); }); },
       "File too large (os error 27)"},
      {"missing folder", [&] { return write_file_atomically(dir_ + "/nope/x.srt", "x"); },
       "No such file or directory (os error 2)"},
      {"target is a folder", [&] { return write_file_atomically(dir_ + "/folder", "x"); },
       "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.write();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
    EXPECT_EQ(read_whole_file(path).value(), "旧的字幕");
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "keep.srt"}));
  }
}

// Every command that writes a file the user chose goes the same way.
TEST_F(AtomicFileTest, CommandsThatWriteFilesKeepTheOldFileOnAFullDisk) {
  static const CommandTable table = build_command_table();
  const Json subs = Json::parse(R"([{"index":1,"start_ms":0,"end_ms":1000,"text":")" + std::string(3000, 'a') + R"("}])");
  const Json results = Json::parse(R"([{"index":1,"matched":true,"confidence":1.0,"source_text":"a",)"
                                   R"("corrected_text":")" + std::string(3000, 'b') + R"(","diffs":[],"note":""}])");
  struct Case {
    const char* name;
    const char* command;
    Json args;
  } cases[] = {
      {"text file", "kv_write_text_file", {{"content", std::string(5000, 'z')}}},
      {"dictionary backup", "kv_dict_export", {{"json", std::string(5000, 'z')}}},
      {"subtitle export", "kv_export_subtitle", {{"subtitles", subs}, {"format", "srt"}}},
      {"CSV report", "kv_export_report", {{"subtitles", subs}, {"results", results}, {"appliedIndices", {1}}}},
      {"Word report", "kv_export_docx_report",
       {{"subtitles", subs}, {"results", results}, {"appliedIndices", {1}}, {"subName", "a.srt"}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/target";
    ASSERT_TRUE(write_file_atomically(path, "旧内容").ok());
    c.args["path"] = path;
    AppContext ctx;
    auto r = with_file_size_limit(1024, [&] { return table.call(c.command, c.args, ctx); });
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("File too large"), std::string::npos) << r.error();
    EXPECT_EQ(read_whole_file(path).value(), "旧内容");
    EXPECT_EQ(names(), std::vector<std::string>{"target"});
    // Without the limit the same call writes the file.
    auto written = table.call(c.command, c.args, ctx);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_NE(read_whole_file(path).value(), "旧内容");
  }
}

TEST_F(AtomicFileTest, StaleTemporaryFilesAreRemovedFreshOnesKept) {
  auto touch = [&](const std::string& name, long age_seconds) {
    const std::string path = dir_ + "/" + name;
    // written directly: a write through the program would itself sweep the older ones
    std::ofstream(path, std::ios::binary) << "x";
    timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= age_seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
  };
  touch(".history.json.lintora-tmp-abc123", 3600);  // left by a killed save
  touch(".index.json.lintora-tmp-def456", 5);       // another process may be writing it now
  touch("history.json", 3600);
  touch("notes.lintora-tmp-old", 3600);  // not one of ours: not hidden
  EXPECT_EQ(remove_stale_temp_files(dir_, 600), 1u);
  EXPECT_EQ(names(), (std::vector<std::string>{".index.json.lintora-tmp-def456", "history.json", "notes.lintora-tmp-old"}));
  EXPECT_EQ(remove_stale_temp_files(dir_ + "/missing", 600), 0u);
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// Temporary files a killed writer left beside a user's file are swept the next time that folder
// is written; a recent one (perhaps another writer's, still going) is left alone.
TEST(AtomicFile, LeftOverTemporaryFilesAreSweptOnTheNextWrite) {
  testing::TempDir dir;
  const std::string old_tmp = dir.file(".ep01.srt.lintora-tmp-AbC123");
  const std::string new_tmp = dir.file(".ep02.srt.lintora-tmp-XyZ789");
  const std::string user = dir.file(".ep01.srt.bak");  // the user's own hidden file
  for (const std::string& p : {old_tmp, new_tmp, user}) ASSERT_TRUE(write_file_atomically(p, "x").ok());
  const timespec long_ago[2] = {{::time(nullptr) - kStaleTempSeconds - 60, 0}, {::time(nullptr) - kStaleTempSeconds - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, old_tmp.c_str(), long_ago, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, user.c_str(), long_ago, 0), 0);
  ASSERT_TRUE(write_whole_file(dir.file("ep03.srt"), "新的").ok());
  EXPECT_FALSE(std::filesystem::exists(old_tmp));
  EXPECT_TRUE(std::filesystem::exists(new_tmp));
  EXPECT_TRUE(std::filesystem::exists(user));
}

// A data-folder file that is a link: the link is replaced, the file it pointed to stays as it was.
TEST(AtomicFile, DataFileWriteReplacesALinkInsteadOfFollowingIt) {
  testing::TempDir dir;
  const std::string outside = dir.file("outside.txt"), link = dir.file("notice.txt");
  ASSERT_TRUE(write_file_atomically(outside, "别人的").ok());
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  EXPECT_EQ(read_data_file(link).error(), os_error_text(ELOOP));
  ASSERT_TRUE(write_data_file_atomically(link, "自己的").ok());
  EXPECT_EQ(read_whole_file(outside).value(), "别人的");
  EXPECT_EQ(read_data_file(link).value(), "自己的");
}

}  // namespace
}  // namespace lintora
