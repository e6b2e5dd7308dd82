// Encoding detection and the UTF-8, UTF-16 and gb18030 decoders, with Node's TextDecoder as oracle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/json.h"
#include "encoding/decode_text.h"
#include "temp_dir.h"

namespace lintora {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// Byte strings may hold NUL bytes.
#define BYTES(s) std::string(s, sizeof(s) - 1)

struct Case {
  const char* name;
  std::string input;
  std::string text;
  std::string label;
};

TEST(DecodeText, DetectsEncodingInFixedOrder) {
  const Case cases[] = {
      {"empty", "", "", "UTF-8"},
      {"ascii", "hello\n", "hello\n", "UTF-8"},
      {"utf8 chinese", "你好", "你好", "UTF-8"},
      {"bom alone", "\xEF\xBB\xBF", "", "UTF-8 (BOM)"},
      // the label stays even with replacements
      {"bom then lone lead", "\xEF\xBB\xBF\xC3", kFffd, "UTF-8 (BOM)"},
      // only the first mark is consumed
      {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "A", "\xEF\xBB\xBF" "A", "UTF-8 (BOM)"},
      {"le mark alone", "\xFF\xFE", "", "UTF-16 LE"},
      // the odd last byte is ignored
      {"le odd byte", BYTES("\xFF\xFE" "A\0B"), "A", "UTF-16 LE"},
      {"be surrogate pair", BYTES("\xFE\xFF\xD8\x3D\xDE\x00"), "\xF0\x9F\x98\x80", "UTF-16 BE"},
      {"le high surrogate then A", BYTES("\xFF\xFE\x3D\xD8\x41\x00"), kFffd + "A", "UTF-16 LE"},
      {"be lone low surrogate", BYTES("\xFE\xFF\xDC\x00\x00\x41"), kFffd + "A", "UTF-16 BE"},
      {"be high surrogate at end", BYTES("\xFE\xFF\x00\x41\xD8\x00"), "A" + kFffd, "UTF-16 BE"},
      // two high surrogates: the first is replaced, the second pairs with the low one
      {"be high high low", BYTES("\xFE\xFF\xD8\x3D\xD8\x3D\xDE\x00"), kFffd + "\xF0\x9F\x98\x80", "UTF-16 BE"},
      {"le nul unit", BYTES("\xFF\xFE\x00\x00"), std::string("\0", 1), "UTF-16 LE"},
      {"gbk", "\xC4\xE3\xBA\xC3", "你好", "GBK/GB18030"},
      {"gbk then ff", "\xC4\xE3\xBA\xC3\xFF", "你好" + kFffd, "GBK (含无法识别字符)"},
      // UTF-16 without a mark that is not valid UTF-8 comes out as gb18030
      {"utf16 without mark", BYTES("\xE9\x00"), kFffd + std::string("\0", 1), "GBK (含无法识别字符)"},
      // an encoded surrogate or an overlong form is not UTF-8, but is fine gb18030
      {"utf8 surrogate is not utf8", "\xED\xA0\x80", "頎€", "GBK/GB18030"},
      {"overlong is not utf8", "\xC0\xAF", "蜡", "GBK/GB18030"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText d = decode_text(c.input);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.label, c.label);
  }
}

TEST(DecodeText, Utf8ReplacesEachMaximalSubpart) {
  struct Utf8Case {
    const char* name;
    std::string input;
    std::string text;
  };
  const Utf8Case cases[] = {
      // the example of the Unicode standard (table 3-8)
      {"unicode example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
      {"truncated three byte", "\xE4\xBD", kFffd},
      {"truncated then ascii", "\xE4\xBD" "A", kFffd + "A"},
      {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"above max", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"overlong four", "\xF0\x80\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"lead then lead", "\xC3\xC3\xA9", kFffd + "\xC3\xA9"},
      {"f5 and ff", "\xF5\xFF", kFffd + kFffd},
      {"valid mix", "a\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80", "a\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80"},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_utf8_lenient(c.input), c.text);
    EXPECT_EQ(is_valid_utf8(c.input), c.text == c.input);
  }
}

TEST(DecodeText, Gb18030FollowsTheStandardDecoder) {
  struct GbCase {
    const char* name;
    std::string input;
    std::string text;
    bool error;
  };
  const GbCase cases[] = {
      {"euro single byte", "\x80", "\xE2\x82\xAC", false},
      {"ff", "\xFF", kFffd, true},
      {"first four byte", "\x81\x30\x81\x30", "\xC2\x80", false},
      {"last bmp range", "\x84\x31\xA4\x39", "\xEF\xBF\xBF", false},
      {"past the bmp ranges", "\x84\x31\xA5\x30", kFffd, true},
      {"pointer 7457", "\x81\x35\xF4\x37", "\xEE\x9F\x87", false},
      {"first supplementary", "\x90\x30\x81\x30", "\xF0\x90\x80\x80", false},
      {"last supplementary", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF", false},
      {"past the last", "\xE3\x32\x9A\x36", kFffd, true},
      {"ideographic space", "\xA3\xA0", "\xE3\x80\x80", false},
      // a failed four-byte sequence reads its second, third and last byte again
      {"bad fourth byte", "\x81\x30\x81\x41", kFffd + "0\xE4\xB8\x84", true},
      // a failed third byte reads the second byte and itself again
      {"bad third byte", "\x81\x30\x41", kFffd + "0A", true},
      // a failed two-byte trail that is ASCII is read again, otherwise it is consumed
      {"ascii trail", "\x81\x7F", kFffd + "\x7F", true},
      {"ff trail", "\x81\xFF" "A", kFffd + "A", true},
      {"lead at end", "A\x81", "A" + kFffd, true},
      {"two bytes of four at end", "\x81\x30", kFffd, true},
      {"three bytes of four at end", "\x81\x30\x81", kFffd, true},
  };
  for (const GbCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool error = false;
    EXPECT_EQ(decode_gb18030(c.input, &error), c.text);
    EXPECT_EQ(error, c.error);
  }
}

// ---- differential test against Node's TextDecoder ----

const char* kOracleScript = R"JS(
const fs = require('fs');
const [input, output] = process.argv.slice(2);
const gb = new TextDecoder('gb18030');
const gbFatal = new TextDecoder('gb18030', { fatal: true });
const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });
const out = [];
for (const line of fs.readFileSync(input, 'utf8').split('\n')) {
  if (line === '#') { out.push(null); continue; }
  if (line === '') continue;
  const bytes = Buffer.from(line.slice(1), 'hex');
  let error = false;
  try { gbFatal.decode(bytes); } catch { error = true; }
  out.push([gb.decode(bytes), error, utf8.decode(bytes)]);
}
fs.writeFileSync(output, JSON.stringify(out));
)JS";

bool node_available() { return std::system("node --version > /dev/null 2>&1") == 0; }

std::string to_hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

// Byte sequences that reach every branch of the decoders: random mixes weighted towards lead
// bytes, digits and the edge bytes, four-byte shapes, and every two-byte and four-byte pointer.
std::vector<std::string> oracle_inputs() {
  std::vector<std::string> inputs;
  std::mt19937 rng(20240615);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto random_byte = [&]() -> char {
    switch (pick(0, 9)) {
      case 0: case 1: case 2: return static_cast<char>(pick(0x30, 0x39));
      case 3: case 4: case 5: return static_cast<char>(pick(0x81, 0xFE));
      case 6: return static_cast<char>(pick(0, 1) ? 0x80 : 0xFF);
      case 7: return static_cast<char>(pick(0x00, 0x7F));
      case 8: return static_cast<char>(pick(0xE0, 0xF4));
      default: return static_cast<char>(pick(0x40, 0xFE));
    }
  };
  for (int k = 0; k < 20000; ++k) {
    std::string s;
    const int len = pick(0, 24);
    while (static_cast<int>(s.size()) < len) {
      if (pick(0, 5) == 0) {
        // a four-byte shape, sometimes with a lead beyond the defined ranges
        s.push_back(static_cast<char>(pick(0, 3) ? pick(0x81, 0x84) : pick(0x85, 0xFE)));
        s.push_back(static_cast<char>(pick(0x30, 0x39)));
        s.push_back(static_cast<char>(pick(0x81, 0xFE)));
        s.push_back(pick(0, 7) ? static_cast<char>(pick(0x30, 0x39)) : random_byte());
      } else {
        s.push_back(random_byte());
      }
    }
    inputs.push_back(std::move(s));
  }
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x00; trail <= 0xFF; ++trail) inputs.push_back({static_cast<char>(lead), static_cast<char>(trail)});
  for (uint32_t pointer = 0; pointer < 39420 + 200; ++pointer) {
    inputs.push_back({static_cast<char>(pointer / 12600 + 0x81), static_cast<char>(pointer % 12600 / 1260 + 0x30),
                      static_cast<char>(pointer % 1260 / 10 + 0x81), static_cast<char>(pointer % 10 + 0x30)});
  }
  return inputs;
}

TEST(DecodeText, MatchesNodeTextDecoder) {
  if (!node_available()) GTEST_SKIP() << "node is not installed";
  namespace fs = std::filesystem;
  const testing::TempDir temp("lintora-decode");
  const fs::path dir = temp.path();
  const fs::path script = dir / "oracle.js", input = dir / "input.txt", output = dir / "output.json";
  std::ofstream(script) << kOracleScript;

  const std::vector<std::string> inputs = oracle_inputs();
  {
    std::ofstream in(input);
    // every line starts with "x" so that the empty sequence is a line too
    for (const std::string& s : inputs) in << "x" << to_hex(s) << "\n";
  }
  const std::string command = "node " + script.string() + " " + input.string() + " " + output.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::ifstream out(output);
  std::stringstream buffer;
  buffer << out.rdbuf();
  const Json expected = Json::parse(buffer.str(), nullptr, false);
  ASSERT_FALSE(expected.is_discarded());
  ASSERT_EQ(expected.size(), inputs.size());

  int failures = 0;
  for (size_t k = 0; k < inputs.size() && failures < 20; ++k) {
    bool error = false;
    const std::string gb = decode_gb18030(inputs[k], &error);
    const std::string utf8 = decode_utf8_lenient(inputs[k]);
    if (gb != expected[k][0].get<std::string>() || error != expected[k][1].get<bool>() ||
        utf8 != expected[k][2].get<std::string>()) {
      ++failures;
      ADD_FAILURE() << "input " << to_hex(inputs[k]) << ": gb18030 " << to_hex(gb) << " (error " << error
                    << "), node " << to_hex(expected[k][0].get<std::string>()) << " (error "
                    << expected[k][1].get<bool>() << "); utf-8 " << to_hex(utf8) << ", node "
                    << to_hex(expected[k][2].get<std::string>());
    }
  }
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// UTF-8 with a few bad bytes stays UTF-8 (with U+FFFD and a warning naming the first line); text
// that is not mostly UTF-8 still goes to gb18030.
TEST(DecodeText, MostlyUtf8KeepsItsEncoding) {
  std::string srt;
  for (int k = 1; k <= 40; ++k)
    srt += std::to_string(k) + "\n00:00:0" + std::to_string(k % 10) + ",000 --> 00:00:0" + std::to_string(k % 10) +
           ",500\n第" + std::to_string(k) + "句字幕，内容正常。\n\n";
  srt += "41\n00:01:00,000 --> 00:01:01,000\n最后一句";  // cut one byte short below
  const std::string cut = srt.substr(0, srt.size() - 1);
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string input;
    std::string label;
    std::string warning;
  };
  std::string stray = srt;
  stray.insert(stray.find("第3句"), "\x80");
  std::string too_many = srt;  // one per 1,000 bytes is the limit
  // One byte at a time: GCC 12 gives a false -Wrestrict for inserting a C string here.
  for (size_t k = 0; k <= srt.size() / 1000; ++k) too_many.insert(too_many.find("第" + std::to_string(k + 3) + "句"), 1, '\xFF');
  const Case cases[] = {
      {"cut-off last character", cut, "UTF-8 (含无法识别字符)", "第 163 行起有无法识别的字符，已替换为 " + fffd},
      {"one stray byte", stray, "UTF-8 (含无法识别字符)", "第 11 行起有无法识别的字符，已替换为 " + fffd},
      {"cut-off short text", "你好\xE4\xB8", "UTF-8 (含无法识别字符)", "第 1 行起有无法识别的字符，已替换为 " + fffd},
      {"too many for the size", too_many, "GBK (含无法识别字符)", ""},
      {"gbk text", "\xB5\xDA\xD2\xBB\xBE\xE4\n\xB5\xDA\xB6\xFE\xBE\xE4\n", "GBK/GB18030", ""},
      // no well-formed multi-byte character at all: not UTF-8
      {"one bad byte in ascii", "abc\xC4\xE3", "GBK/GB18030", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText d = decode_text(c.input);
    EXPECT_EQ(d.label, c.label);
    EXPECT_EQ(d.warning, c.warning);
  }
  const DecodedText d = decode_text(cut);
  EXPECT_EQ(d.text, srt.substr(0, srt.size() - 3) + fffd);
  EXPECT_EQ(decode_text("\xB5\xDA\xD2\xBB\xBE\xE4").text, "第一句");
}

}  // namespace
}  // namespace lintora
