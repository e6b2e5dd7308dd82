// Files that are not text are refused by both importers with a message naming the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/all_commands.h"
#include "encoding/binary_check.h"
#include "core/command_table.h"
#include "core/json.h"
#include "temp_dir.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

// Concatenates n copies of s, so a short pattern can be grown past the length a content check
// needs. Zero or a negative n gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

// One complete SRT cue in UTF-8. It is used both as a text case and as the body of the subtitle
// file the importer must still accept.
const std::string kSrt = "1\n00:00:01,000 --> 00:00:02,000\n你好，世界\n\n";

// One row of the table: the bytes given to looks_binary and the answer expected from it.
struct Case {
  const char* name;
  std::string bytes;
  bool binary;
};

TEST(LooksBinary, TellsTextFromEverythingElse) {
  std::string gbk_text = repeat("\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7\n", 50);  // 你好，世界 in GBK
  // Pseudo-random bytes from a fixed seed, so the same 4096 bytes are produced on every run. The
  // multiply wraps modulo 2^32 because x is uint32_t, and each byte is taken from bits 16 to 23 of
  // the state.
  std::string random;
  uint32_t x = 12345;
  for (int k = 0; k < 4096; ++k) {
    x = x * 1103515245u + 12345u;
    random.push_back(static_cast<char>((x >> 16) & 0xff));
  }
  // Strings holding NUL bytes are built with an explicit length, because a plain literal would
  // stop at the first NUL.
  const Case cases[] = {
      {"UTF-8 subtitle", kSrt, false},
      {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" + kSrt, false},
      {"UTF-16 LE with its mark (NUL bytes are text here)", std::string("\xff\xfe" "1\0\n\0", 6), false},
      {"GBK text", gbk_text, false},
      {"empty file", "", false},
      {"text with tabs, form feeds and an escape", "a\tb\fc\x1b[0m\n", false},
      {"a text holding one stray byte", repeat("正常的一行字幕文本\n", 40) + "\xff", false},
      {"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
      {"JPEG", "\xff\xd8\xff\xe0" + repeat("a", 40), true},
      {"GIF", "GIF89a" + repeat("a", 40), true},
      {"ZIP", std::string("PK\x03\x04", 4) + repeat("a", 40), true},
      {"PDF", "%PDF-1.7\n" + repeat("a", 40), true},
      {"ELF program", std::string("\x7f" "ELF\x02\x01\x01", 7), true},
      {"Windows program", std::string("MZ\x90\0\x03\0", 6), true},
      {"gzip", std::string("\x1f\x8b\x08\0", 4), true},
      {"MP4", std::string("\0\0\0\x20" "ftypisom", 12), true},
      {"NUL byte inside text", "你好" + std::string(1, '\0') + "世界", true},
      {"many control characters", repeat("ab\x01\x02\x03", 30), true},
      {"random bytes", random, true},
      {"old Office document", std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + repeat("x", 40), true},
      // Too short for a share to mean anything: only signatures and NUL bytes count.
      {"four bytes with a control character", "ab\x01c", false},
  };
  for (const Case& c : cases) {
    // Names the case in any failure, since all the cases share one EXPECT.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(looks_binary(c.bytes), c.binary);
  }
}

// Builds the command table once and reuses it on every call; each call gets a fresh AppContext.
// Commands are run the way the program dispatches them, by name with JSON arguments.
Result<Json> call(const std::string& name, const Json& args) {
  static const CommandTable table = build_command_table();
  AppContext ctx;
  return table.call(name, args, ctx);
}

// The files carry text-looking extensions (.srt, .txt) but binary contents, so a refusal here can
// only come from reading the bytes.
TEST(LooksBinary, BothImportersRefuseWithTheFileName) {
  const testing::TempDir temp("lintora-binary");
  const fs::path dir = temp.path();
  const fs::path png = dir / "截图.srt";
  const fs::path prog = dir / "ls.txt";
  std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  std::ofstream(prog, std::ios::binary) << std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
  auto sub = call("kv_parse_subtitle", {{"path", png.string()}});
  ASSERT_FALSE(sub.ok());
  // The message names the file by its base name only, not the temporary folder's path.
  EXPECT_EQ(sub.error(), "不是字幕文件：截图.srt 看起来是二进制文件");
  auto src = call("kv_parse_source", {{"path", prog.string()}});
  ASSERT_FALSE(src.ok());
  EXPECT_EQ(src.error(), "不是文本原文：ls.txt 看起来是二进制文件");
  // A real subtitle still imports.
  const fs::path ok = dir / "ok.srt";
  std::ofstream(ok, std::ios::binary) << kSrt;
  EXPECT_TRUE(call("kv_parse_subtitle", {{"path", ok.string()}}).ok());
}

}  // namespace
}  // namespace lintora
