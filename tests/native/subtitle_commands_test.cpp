// kv_parse_subtitle and kv_export_subtitle through the program's command table, with charset fixtures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/json.h"
#include "temp_dir.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(LINTORA_TEST_DATA) + "/subtitles/";

// The command table is built once, on the first call, and then shared by every test; each call
// gets a fresh AppContext, so no context state passes from one command to the next.
Result<Json> call(const std::string& name, const Json& args) {
  static const CommandTable table = build_command_table();
  AppContext ctx;
  return table.call(name, args, ctx);
}

// Reads in binary mode, so CR LF pairs and encoded bytes come back exactly as written and can be
// compared byte for byte.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SubtitleCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own directory, created here; resetting the optional in TearDown ends its
    // lifetime before the next test starts.
    temp_.emplace("lintora-subtitle");
    dir_ = temp_->path();
  }
  void TearDown() override { temp_.reset(); }
  std::optional<testing::TempDir> temp_;
  fs::path dir_;
};

TEST_F(SubtitleCommands, ParsesEveryCharsetFixture) {
  const Json entries = Json::parse(R"([
    {"index":1,"start_ms":1000,"end_ms":2500,"text":"你好，世界"},
    {"index":2,"start_ms":3000,"end_ms":4000,"text":"第二句😀"}])");
  struct Case {
    const char* file;
    const char* encoding;
  };
  // All four fixtures hold the same two entries in different encodings, so only the encoding label
  // changes from case to case.
  const Case cases[] = {
      {"utf8-bom.srt", "UTF-8 (BOM)"},  // with CR LF line ends
      {"utf16le.srt", "UTF-16 LE"},
      {"utf16be.srt", "UTF-16 BE"},
      {"gbk.srt", "GBK/GB18030"},  // the emoji is a four-byte sequence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = call("kv_parse_subtitle", {{"path", kData + c.file}});
    ASSERT_TRUE(r.ok()) << r.error();
    // Compares serialized text, so the result must serialize exactly like the expected object,
    // including a null warning when there is nothing to report.
    EXPECT_EQ(dump_json(*r), dump_json(Json{{"subtitles", entries}, {"format", "SRT"}, {"encoding", c.encoding},
                                            {"warning", nullptr}}));
  }
}

TEST_F(SubtitleCommands, TruncatedGbkKeepsWhatItCanRead) {
  auto r = call("kv_parse_subtitle", {{"path", kData + "truncated-gbk.srt"}});
  ASSERT_TRUE(r.ok()) << r.error();
  // The label marks unreadable bytes. Both entries are still read, and the cut last character
  // becomes U+FFFD (bytes EF BF BD).
  EXPECT_EQ((*r)["encoding"], "GBK (含无法识别字符)");
  ASSERT_EQ((*r)["subtitles"].size(), 2u);
  EXPECT_EQ((*r)["subtitles"][1]["text"], "第二句\xEF\xBF\xBD");
}

TEST_F(SubtitleCommands, EmptyFileIsPlainText) {
  std::ofstream(dir_ / "empty.txt").close();
  auto r = call("kv_parse_subtitle", {{"path", (dir_ / "empty.txt").string()}});
  ASSERT_TRUE(r.ok()) << r.error();
  // An empty file is not an error: it reads as plain text with no entries and a warning.
  EXPECT_EQ(dump_json(*r), R"x({"subtitles":[],"format":"TXT(纯文本)","encoding":"UTF-8","warning":"文本为空"})x");
}

TEST_F(SubtitleCommands, Failures) {
  struct Case {
    const char* name;
    const char* command;
    Json args;
    std::string message;
  };
  // File errors carry the system's message and its errno number. Missing or mistyped arguments
  // fail with messages naming the command and the key.
  const Case cases[] = {
      {"missing file", "kv_parse_subtitle", {{"path", (dir_ / "none.srt").string()}},
       "读取字幕文件失败：No such file or directory (os error 2)"},
      {"folder", "kv_parse_subtitle", {{"path", dir_.string()}}, "读取字幕文件失败：Is a directory (os error 21)"},
      {"no path", "kv_parse_subtitle", Json::object(), "command kv_parse_subtitle missing required key path"},
      {"path not text", "kv_parse_subtitle", {{"path", 5}},
       "invalid args `path` for command `kv_parse_subtitle`: invalid type: integer `5`, expected a string"},
      {"missing folder", "kv_export_subtitle",
       {{"subtitles", Json::array()}, {"path", (dir_ / "no" / "x.srt").string()}, {"format", "SRT"}},
       "写入失败：No such file or directory (os error 2)"},
      {"no format", "kv_export_subtitle", {{"subtitles", Json::array()}, {"path", "x"}},
       "command kv_export_subtitle missing required key format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = call(c.command, c.args);
    // ASSERT stops the loop at the first case that unexpectedly succeeds.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST_F(SubtitleCommands, ExportWritesTheFileAndAnswersThePath) {
  const std::string path = (dir_ / "out.vtt").string();
  // The old content is longer than the export, so the byte comparison below also proves the file
  // is truncated rather than overwritten in place.
  std::ofstream(path) << "old content that is longer than the new one\n";
  const Json subs = Json::parse(R"([{"index":7,"start_ms":1000,"end_ms":3500,"text":"第一行\n第二行"}])");
  auto r = call("kv_export_subtitle", {{"subtitles", subs}, {"path", path}, {"format", "VTT"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, Json(path));
  // VTT output is the header, a blank line, then per entry the index, times with a dot before the
  // milliseconds (3500 ms gives 00:00:03.500), the text lines and a blank line.
  EXPECT_EQ(read_file(path), "WEBVTT\n\n7\n00:00:01.000 --> 00:00:03.500\n第一行\n第二行\n\n");

  // and the written file reads back through the other command
  auto back = call("kv_parse_subtitle", {{"path", path}});
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ((*back)["format"], "VTT");
  EXPECT_EQ((*back)["subtitles"][0]["text"], "第一行\n第二行");
}

// With original_path the imported file's own bytes are written with the new texts; the imported
// file itself is only read.
TEST_F(SubtitleCommands, ExportIntoTheImportedFilesLayout) {
  const std::string original = (dir_ / "in.ass").string();
  const std::string ass =
      "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[Events]\r\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
      "Comment: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,注释\r\n"
      "Dialogue: 1,0:00:01.00,0:00:02.00,旁白,张三,5,5,5,,{\\b1}在见\\n朋友\r\n";
  // Written in binary so the CR LF line ends reach the parser and must survive the splice.
  std::ofstream(original, std::ios::binary) << ass;
  auto parsed = call("kv_parse_subtitle", {{"path", original}});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  Json subs = (*parsed)["subtitles"];
  // Only one character changes. The soft break that was read as "\n" must come back as the file's
  // own "\\n", as the expected bytes show.
  subs[0]["text"] = "{\\b1}再见\n朋友";
  const std::string target = (dir_ / "out.ass").string();
  auto r = call("kv_export_subtitle",
                {{"subtitles", subs}, {"path", target}, {"format", "ASS"}, {"original_path", original}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, Json(target));
  std::string expected = ass;
  // Expected bytes are the original with only 在见 swapped for 再见: CR LF, the Comment line, the
  // style, name and margin fields all stay.
  expected.replace(expected.find("在见"), std::string("在见").size(), "再见");
  EXPECT_EQ(read_file(target), expected);
  EXPECT_EQ(read_file(original), ass);

  // the imported file is written only when it is the chosen target
  r = call("kv_export_subtitle", {{"subtitles", subs}, {"path", original}, {"format", "ASS"}, {"original_path", original}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(read_file(original), expected);
}

TEST_F(SubtitleCommands, ExportFromAnUnusableOriginalFailsAndWritesNothing) {
  const std::string original = (dir_ / "in.srt").string();
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\n甲\n\n2\n00:00:03,000 --> 00:00:04,000\n乙\n";
  std::ofstream(original, std::ios::binary) << srt;
  // The entries come from the file as first written; the later steps change the file on disk under
  // them.
  const Json subs = (*call("kv_parse_subtitle", {{"path", original}}))["subtitles"];
  const std::string target = (dir_ / "out.srt").string();
  auto export_to = [&](const std::string& from, const Json& extra = Json::object()) {
    Json args{{"subtitles", subs}, {"path", target}, {"format", "SRT"}, {"original_path", from}};
    args.update(extra);
    return call("kv_export_subtitle", args);
  };

  auto r = export_to((dir_ / "moved.srt").string());
  ASSERT_FALSE(r.ok());
  // A missing original is reported as a changed original, followed by the system's message.
  EXPECT_EQ(r.error(), "原文件已变化：No such file or directory (os error 2)");

  const std::string retimed = "1\n00:00:01,000 --> 00:00:02,000\n甲\n\n2\n00:00:03,000 --> 00:00:05,000\n乙\n";
  // Only the end of entry 2 moves, from 4000 to 5000 ms, and that is enough to refuse the export;
  // the original keeps the retimed bytes.
  std::ofstream(original, std::ios::binary) << retimed;
  r = export_to(original);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "原文件已变化：第 2 条的编号或时间与导入时不同");
  EXPECT_EQ(read_file(original), retimed);

  r = export_to(original, {{"target_encoding", "Big5"}});
  ASSERT_FALSE(r.ok());
  // The original is still retimed here, yet the encoding message wins, so the target encoding is
  // checked before the original is compared.
  EXPECT_EQ(r.error(), "不支持的目标编码：Big5");
  // None of the refused exports so far has created the target.
  EXPECT_FALSE(fs::exists(target));

  // the times are back, but a text was edited since the import
  std::ofstream(original, std::ios::binary) << "1\n00:00:01,000 --> 00:00:02,000\n甲\n\n2\n00:00:03,000 --> 00:00:04,000\n乙（改）\n";
  // Numbers and times match again, but entry 2 on disk no longer equals the import-time text 乙, so
  // the export is refused.
  r = export_to(original, {{"imported_texts", Json::array({"甲", "乙"})}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "原文件已变化：第 2 条字幕的文字在导入后被修改");
  EXPECT_FALSE(fs::exists(target));
}

// A target that cannot be written fails with the system's text and leaves both files as they were.
// Run in a child without root rights, where file modes apply.
TEST_F(SubtitleCommands, ExportToAReadOnlyTargetKeepsBothFiles) {
  const std::string original = (dir_ / "in.srt").string();
  const std::string target = (dir_ / "locked.srt").string();
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\n甲\n";
  std::ofstream(original, std::ios::binary) << srt;
  std::ofstream(target, std::ios::binary) << "old";
  ::chmod(target.c_str(), 0444);
  ::chmod(dir_.c_str(), 0755);
  const Json subs = Json::parse(R"([{"index":1,"start_ms":1000,"end_ms":2000,"text":"乙"}])");

  // The child's result travels back over the pipe, because assertions made in the child would not
  // reach the parent's test.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // Root ignores file modes, so a root child drops to id 65534 first. setgid comes before setuid
    // because once the user is dropped the group can no longer be changed. Exit 2 marks a failed
    // drop.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    auto r = call("kv_export_subtitle",
                  {{"subtitles", subs}, {"path", target}, {"format", "SRT"}, {"original_path", original}});
    const std::string message = r.ok() ? "ok" : r.error();
    // _exit leaves without running atexit handlers or static destructors in the forked copy; exit
    // 3 marks a failed write.
    if (::write(pipe_fds[1], message.data(), message.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buf[256];
  // Reads until end of file, which arrives only after the child exits, because the parent closed
  // its own write end first.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Status 0 means the child dropped rights and reported a message, so the checks below test the
  // export itself.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(message, "写入失败：Permission denied (os error 13)");
  // The failed write left the read-only target and the original byte for byte as they were.
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(read_file(original), srt);
}

TEST_F(SubtitleCommands, LayoutOfTheFixtures) {
  struct Case {
    const char* file;
    const char* layout;
  };
  // The layout reports the line-end style along with the format and encoding, and its key order is
  // part of the comparison.
  const Case cases[] = {
      {"utf8-bom.srt", R"x({"format":"SRT","encoding":"UTF-8 (BOM)","line_end":"CRLF"})x"},
      {"gbk.srt", R"x({"format":"SRT","encoding":"GBK/GB18030","line_end":"LF"})x"},
      {"utf16be.srt", R"x({"format":"SRT","encoding":"UTF-16 BE","line_end":"LF"})x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = call("kv_subtitle_layout", {{"path", kData + c.file}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(dump_json(*r), c.layout);
  }
  auto missing = call("kv_subtitle_layout", {{"path", (dir_ / "none.srt").string()}});
  ASSERT_FALSE(missing.ok());
  // A missing file fails with the same read message as kv_parse_subtitle.
  EXPECT_EQ(missing.error(), "读取字幕文件失败：No such file or directory (os error 2)");
}

}  // namespace
}  // namespace lintora
