// One file through lintora-check's orchestration, with the export command replaced to see what it is
// asked: the lossless export's original_path, and the fallback when the original is said to have changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/all_commands.h"
#include "check/check_run.h"
#include "temp_dir.h"

namespace lintora::check {
namespace {

namespace fs = std::filesystem;

// Test data for these tests: job() pairs every subtitle with the script ep01.txt here, and most
// tests check its ep01.srt.
const std::string kPair = std::string(LINTORA_TEST_DATA) + "/check/pair";

// Each test gets a fresh output directory and fixed options, and calls_ starts empty, so its
// recorded export calls are the test's own.
class CheckRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The TempDir is built inside an optional so that TearDown can destroy it with reset() while
    // the fixture is still alive.
    temp_.emplace("lintora-check-run");
    dir_ = temp_->path();
    options_.out_dir = dir_.string();
    options_.now = "2026/1/1 00:00:00";
  }
  void TearDown() override { temp_.reset(); }

  // The program's table with kv_export_subtitle answering `answer` (nullopt: the real command) and
  // every call's arguments kept.
  CommandTable table_with_export(std::function<std::optional<std::string>(const Json&)> answer) {
    CommandTable table = build_command_table();
    // Arguments are recorded before answer decides, so failed calls are counted too. On nullopt
    // the call goes to real_, a separate table, because this table's own kv_export_subtitle entry
    // is the replacement.
    table.replace("kv_export_subtitle", CommandKind::kSync, [this, answer](const Args& a, AppContext& ctx) -> Result<Json> {
      calls_.push_back(a.raw());
      if (auto message = answer(a.raw())) return fail(*message);
      return real_.call("kv_export_subtitle", a.raw(), ctx);
    });
    return table;
  }

  // Only the two paths are set. Every other FileJob member keeps its default.
  FileJob job(const std::string& sub) {
    FileJob j;
    j.subtitle_path = sub;
    j.script_path = kPair + "/ep01.txt";
    return j;
  }

  std::optional<testing::TempDir> temp_;
  fs::path dir_;
  CheckOptions options_;
  std::vector<Json> calls_;
  // This table is built from build_command_table and never altered, so delegated exports reach the
  // real command.
  const CommandTable real_ = build_command_table();
};

// Any call carrying original_path fails, so the first export fails. Two calls, the second without
// that key, show that check_file retried. The file existing afterwards shows that the real export
// ran on the retry.
TEST_F(CheckRun, ExportNamesTheOriginalAndFallsBackWhenItChanged) {
  const CommandTable table = table_with_export([](const Json& args) -> std::optional<std::string> {
    if (args.contains("original_path")) return std::string("原文件已变化：测试");
    return std::nullopt;
  });
  // nullptr: no progress callback for this run.
  const FileOutcome o = check_file(table, job(kPair + "/ep01.srt"), options_, nullptr);
  ASSERT_TRUE(o.ok) << o.error;
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0]["original_path"], kPair + "/ep01.srt");
  EXPECT_EQ(calls_[0]["path"], (dir_ / "ep01.srt").string());
  EXPECT_EQ(calls_[0]["format"], "SRT");
  EXPECT_FALSE(calls_[1].contains("original_path"));
  EXPECT_TRUE(fs::exists(dir_ / "ep01.srt"));
}

// This message differs from the one in the first test. Exactly one call is expected, so this
// failure is not retried.
TEST_F(CheckRun, AnyOtherExportFailureIsTheFilesError) {
  const CommandTable table =
      table_with_export([](const Json&) -> std::optional<std::string> { return std::string("写入失败：磁盘已满"); });
  const FileOutcome o = check_file(table, job(kPair + "/ep01.srt"), options_, nullptr);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(calls_.size(), 1u);
  // The error holds the file name, an export-failure label and the command's own message. After a
  // newline comes an English "cannot write" line for the same file.
  EXPECT_NE(o.error.find("ep01.srt：导出失败：写入失败：磁盘已满"), std::string::npos) << o.error;
  EXPECT_NE(o.error.find("\nep01.srt: cannot write"), std::string::npos) << o.error;
  EXPECT_FALSE(fs::exists(dir_ / "ep01.review.csv")) << "a failed file leaves no review list claiming success";
}

// The subtitle is copied into the output directory and checked there in place. The export is
// expected to read the original from ep01.srt.bak beside it and write over ep01.srt.
TEST_F(CheckRun, InPlaceExportReadsTheBackup) {
  fs::copy_file(kPair + "/ep01.srt", dir_ / "ep01.srt");
  options_.in_place = true;
  const CommandTable table = table_with_export([](const Json&) -> std::optional<std::string> { return std::nullopt; });
  const FileOutcome o = check_file(table, job((dir_ / "ep01.srt").string()), options_, nullptr);
  ASSERT_TRUE(o.ok) << o.error;
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0]["original_path"], (dir_ / "ep01.srt.bak").string());
  EXPECT_EQ(calls_[0]["path"], (dir_ / "ep01.srt").string());
}

TEST_F(CheckRun, AlignProgressReachesTheCallback) {
  const CommandTable table = table_with_export([](const Json&) -> std::optional<std::string> { return std::nullopt; });
  uint64_t last = 0;
  // on_lines keeps only the latest count it is given. 11 is the final count expected for the ep01
  // pair.
  LinesCallback on_lines = [&](uint64_t done) { last = done; };
  const FileOutcome o = check_file(table, job(kPair + "/ep01.srt"), options_, on_lines);
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(last, 11u);
}

}  // namespace
}  // namespace lintora::check
