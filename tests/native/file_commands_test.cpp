// File utility commands: folder scans, text and dictionary files, links, the version.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/all_commands.h"
#include "app/file_commands.h"
#include "core/command_table.h"
#include "core/os_error.h"
#include "encoding/decode_text.h"
#include "encoding/path_text.h"
#include "temp_dir.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

// Named for the folders these tests make.
struct TempDir : testing::TempDir {
  TempDir() : testing::TempDir("lintora-files") {}
};

void touch(const std::string& path, const std::string& content = "") {
  std::ofstream(path, std::ios::binary) << content;
}

std::string slurp(const std::string& path) { return read_whole_file(path).value(); }

Result<Json> call(const std::string& name, const Json& args) {
  static const CommandTable table = build_command_table();
  AppContext ctx;
  return table.call(name, args, ctx);
}

TEST(ScanFolder, KeepsSubtitleFilesOnly) {
  TempDir dir;
  for (const char* name : {"a.SRT", "b.txt", "c.docx", ".srt", "noext", "f.", "g.srt.bak", "h.Vtt", "i.ass",
                           "j.ssa", "..srt"}) {
    touch(dir / name);
  }
  fs::create_directory(dir / "d.srt");
  fs::create_directory(dir / "sub");
  touch(dir / "sub/e.srt");
  // A link counts as what it points to; a dangling one has no readable attributes.
  fs::create_symlink(dir / "b.txt", dir / "link.srt");
  fs::create_symlink(dir / "missing", dir / "dead.srt");

  auto r = scan_folder(dir.path());
  ASSERT_TRUE(r.ok()) << r.error();
  std::vector<std::string> expected;
  for (const char* name : {"..srt", "a.SRT", "b.txt", "h.Vtt", "i.ass", "j.ssa", "link.srt"}) {
    expected.push_back(dir / name);
  }
  EXPECT_EQ(*r, expected);
}

TEST(ScanFolder, SortsByCodePointNotByNumberOrCase) {
  TempDir dir;
  for (const char* name : {"2.srt", "10.srt", "a.srt", "B.srt", "字幕.srt", "Z.srt"}) touch(dir / name);
  auto r = scan_folder(dir.path() + "/");  // a trailing slash adds no second separator
  ASSERT_TRUE(r.ok()) << r.error();
  std::vector<std::string> expected;
  for (const char* name : {"10.srt", "2.srt", "B.srt", "Z.srt", "a.srt", "字幕.srt"}) expected.push_back(dir / name);
  EXPECT_EQ(*r, expected);
}

// A GBK name from a Windows archive ("第1集.srt" in GBK bytes) is listed as text that stands for its
// bytes, and the commands given that text back open the file by its real name.
TEST(ScanFolder, NamesThatAreNotUtf8AreOpenedByTheirBytes) {
  TempDir dir;
  const std::string gbk_name = "\xB5\xDA" "1" "\xBC\xAF.srt";  // 第1集.srt in GBK
  std::ofstream(dir / gbk_name, std::ios::binary) << "1\n00:00:01,000 --> 00:00:02,000\n第一集\n";
  auto r = scan_folder(dir.path());
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 1u);
  const std::string& listed = (*r)[0];
  EXPECT_TRUE(is_valid_utf8(listed));
  EXPECT_EQ(path_bytes_of(listed), dir / gbk_name);
  auto parsed = call("kv_parse_subtitle", {{"path", listed}});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ((*parsed)["subtitles"][0]["text"], "第一集");
  // written back beside it under a name of the same bytes
  auto written = call("kv_export_subtitle", {{"path", listed + ".out"}, {"format", "SRT"},
                                             {"subtitles", (*parsed)["subtitles"]}});
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*written, Json(listed + ".out"));
  EXPECT_TRUE(fs::exists(dir / (gbk_name + ".out")));
}

// Names go to text and back unchanged, whatever their bytes.
TEST(PathText, EveryNameComesBackAsItsBytes) {
  const std::string cases[] = {
      "/data/字幕 one.srt",
      "/data/\xB5\xDA" "1\xBC\xAF.srt",
      "/data/bad\xFF\xFE\x80.srt",
      "/data/\xE5\xAD",                  // a character cut short
      "/data/\xF4\x8F\xBA\x80.srt",     // a real character of the stand-ins' own range
      "/data/\xED\xA0\x80 surrogate",
      std::string("/data/nul\0byte", 14),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    const std::string text = path_text_of(bytes);
    EXPECT_TRUE(is_valid_utf8(text));
    EXPECT_EQ(path_bytes_of(text), bytes);
  }
  EXPECT_EQ(path_text_of("/data/字幕.srt"), "/data/字幕.srt") << "UTF-8 names travel as they are";
}

TEST(ScanFolder, Failures) {
  TempDir dir;
  EXPECT_EQ(scan_folder(dir / "nope").error(), "无法读取文件夹：No such file or directory (os error 2)");
  touch(dir / "file.srt");
  EXPECT_EQ(scan_folder(dir / "file.srt").error(), "无法读取文件夹：Not a directory (os error 20)");
  auto empty = call("kv_scan_folder", {{"folder", dir / "empty-does-not-exist"}});
  EXPECT_FALSE(empty.ok());
  fs::create_directory(dir / "empty");
  auto listed = call("kv_scan_folder", {{"folder", dir / "empty"}});
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(dump_json(*listed), "[]");
}

TEST(WriteCommands, WriteContentUnchanged) {
  struct Case {
    const char* command;
    const char* key;
  };
  for (const Case& c : {Case{"kv_write_text_file", "content"}, Case{"kv_dict_export", "json"}}) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    const std::string path = dir / "out.txt";
    touch(path, "an older and much longer content");
    const std::string text = "<p>校对</p>\r\nno final line end";
    auto r = call(c.command, {{"path", path}, {c.key, text}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->is_null());
    EXPECT_EQ(slurp(path), text);  // truncated, no byte-order mark, nothing added

    ASSERT_TRUE(call(c.command, {{"path", dir / "empty.txt"}, {c.key, ""}}).ok());
    EXPECT_TRUE(fs::exists(dir / "empty.txt"));
    EXPECT_EQ(fs::file_size(dir / "empty.txt"), 0u);
  }
}

TEST(WriteCommands, MissingFolderIsNotCreated) {
  TempDir dir;
  EXPECT_EQ(write_text_file(dir / "no/such/out.html", "x").error(),
            "写入失败：No such file or directory (os error 2)");
  EXPECT_EQ(dict_export(dir / "no/dict.json", "[]").error(), "导出词库失败：No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST(DictImport, ReturnsTheFileAsIs) {
  TempDir dir;
  const std::string with_bom = "\xEF\xBB\xBF[[\"在见\",\"再见\"]]\n";
  touch(dir / "dict.json", with_bom);
  auto r = call("kv_dict_import", {{"path", dir / "dict.json"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->get<std::string>(), with_bom);  // U+FEFF stays the first character
}

TEST(DictImport, Failures) {
  TempDir dir;
  EXPECT_EQ(dict_import(dir / "none.json").error(), "导入词库失败：No such file or directory (os error 2)");
  touch(dir / "gbk.json", "[[\"\xD4\xDA\"]]");
  EXPECT_EQ(dict_import(dir / "gbk.json").error(), "导入词库失败：stream did not contain valid UTF-8");
  EXPECT_EQ(dict_import(dir.path()).error(), "导入词库失败：Is a directory (os error 21)");
}

TEST(OpenUrl, RefusesAddressesThatAreNotLinksOrMail) {
  // Only web links and mail addresses reach the desktop's handler: a path or another scheme could
  // start a program.
  for (const char* url : {"file:///bin/sh", "/usr/bin/xterm", "javascript:alert(1)", "smb://host/share", "",
                          "1http://x"}) {
    SCOPED_TRACE(url);
    auto r = open_url(url);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("打开浏览器失败：", 0), 0u) << r.error();
  }
}

// A mail link may not make the mail program attach a local file, however the key is spelled.
TEST(OpenUrl, RefusesMailLinksThatAttachFiles) {
  for (const char* url : {"mailto:a@b.c?attach=/etc/passwd", "mailto:a@b.c?subject=x&attachment=file:///etc/passwd",
                          "MAILTO:a@b.c?ATTACH=/etc/passwd", "mailto:a@b.c?%61ttach=/etc/passwd",
                          "mailto:?body=x&Attachment=~/.ssh/id_rsa"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(open_url(url).error(), "打开浏览器失败：mail links that attach files are not opened");
  }
}

TEST(AppVersion, AnswersTheVersion) {
  auto r = call("kv_app_version", Json::object());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, Json(LINTORA_VERSION));
}

TEST(FileCommands, ArgumentsAreCheckedBeforeAnythingIsWritten) {
  TempDir dir;
  EXPECT_EQ(call("kv_write_text_file", {{"path", dir / "x"}}).error(),
            "command kv_write_text_file missing required key content");
  EXPECT_EQ(call("kv_dict_export", {{"path", dir / "x"}, {"json", 5}}).error(),
            "invalid args `json` for command `kv_dict_export`: invalid type: integer `5`, expected a string");
  EXPECT_FALSE(fs::exists(dir / "x"));
}

}  // namespace
}  // namespace lintora
