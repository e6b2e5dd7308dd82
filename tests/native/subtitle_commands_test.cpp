// kv_parse_subtitle and kv_export_subtitle through the program's command table, with charset fixtures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/json.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(LINTORA_TEST_DATA) + "/subtitles/";

Result<Json> call(const std::string& name, const Json& args) {
  static const CommandTable table = build_command_table();
  AppContext ctx;
  return table.call(name, args, ctx);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SubtitleCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lintora-subtitle-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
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
    EXPECT_EQ(dump_json(*r), dump_json(Json{{"subtitles", entries}, {"format", "SRT"}, {"encoding", c.encoding},
                                            {"warning", nullptr}}));
  }
}

TEST_F(SubtitleCommands, TruncatedGbkKeepsWhatItCanRead) {
  auto r = call("kv_parse_subtitle", {{"path", kData + "truncated-gbk.srt"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ((*r)["encoding"], "GBK (含无法识别字符)");
  ASSERT_EQ((*r)["subtitles"].size(), 2u);
  EXPECT_EQ((*r)["subtitles"][1]["text"], "第二句\xEF\xBF\xBD");
}

TEST_F(SubtitleCommands, EmptyFileIsPlainText) {
  std::ofstream(dir_ / "empty.txt").close();
  auto r = call("kv_parse_subtitle", {{"path", (dir_ / "empty.txt").string()}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(dump_json(*r), R"x({"subtitles":[],"format":"TXT(纯文本)","encoding":"UTF-8","warning":"文本为空"})x");
}

TEST_F(SubtitleCommands, Failures) {
  struct Case {
    const char* name;
    const char* command;
    Json args;
    std::string message;
  };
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
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST_F(SubtitleCommands, ExportWritesTheFileAndAnswersThePath) {
  const std::string path = (dir_ / "out.vtt").string();
  std::ofstream(path) << "old content that is longer than the new one\n";
  const Json subs = Json::parse(R"([{"index":7,"start_ms":1000,"end_ms":3500,"text":"第一行\n第二行"}])");
  auto r = call("kv_export_subtitle", {{"subtitles", subs}, {"path", path}, {"format", "VTT"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, Json(path));
  EXPECT_EQ(read_file(path), "WEBVTT\n\n7\n00:00:01.000 --> 00:00:03.500\n第一行\n第二行\n\n");

  // and the written file reads back through the other command
  auto back = call("kv_parse_subtitle", {{"path", path}});
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ((*back)["format"], "VTT");
  EXPECT_EQ((*back)["subtitles"][0]["text"], "第一行\n第二行");
}

}  // namespace
}  // namespace lintora
