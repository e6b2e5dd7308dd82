// The gb18030 and UTF-16 encoders against the decoders, and decoding with offsets into the file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encoding/decode_offsets.h"
#include "encoding/decode_text.h"
#include "encoding/encode_text.h"
#include "encoding/utf8_append.h"

namespace lintora {
namespace {

#define BYTES(s) std::string(s, sizeof(s) - 1)

std::string utf8(char32_t cp) {
  std::string s;
  encoding::append_utf8(s, cp);
  return s;
}

TEST(EncodeGb18030, KnownSequences) {
  struct Case {
    const char* name;
    char32_t cp;
    std::string bytes;
  };
  const Case cases[] = {
      {"ascii", U'A', "A"},
      {"two-byte", U'你', BYTES("\xC4\xE3")},
      // the decoder reads the single byte 80 as the euro sign; the encoder writes its two bytes
      {"euro", 0x20AC, BYTES("\xA2\xE3")},
      // two pointers decode to U+3000; the first one is written
      {"ideographic space", 0x3000, BYTES("\xA1\xA1")},
      {"first four-byte", 0x0080, BYTES("\x81\x30\x81\x30")},
      {"supplementary", 0x1F600, BYTES("\x94\x39\xFC\x36")},
      {"last code point", 0x10FFFF, BYTES("\xE3\x32\x9A\x35")},
      {"private use that has a pointer", 0xE7C7, BYTES("\x81\x35\xF4\x37")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(append_gb18030(out, c.cp), c.bytes.size());
    EXPECT_EQ(out, c.bytes);
  }
  std::string out;
  EXPECT_EQ(append_gb18030(out, 0xE5E5), 0u);  // refused: no byte sequence decodes to it
  EXPECT_EQ(out, "");
}

// Every code point the decoder can produce is written so that it reads back; the ones it never
// produces (private-use code points that GB18030-2022 moved elsewhere) are refused.
TEST(EncodeGb18030, RoundTripsEveryCodePoint) {
  std::vector<bool> decodable(0x110000, false);
  auto mark = [&](const std::string& bytes) {
    bool error = false;
    const std::string text = decode_gb18030(bytes, &error);
    if (error) return;
    size_t i = 0;
    decodable[next_code_point(text, &i)] = true;
  };
  for (int b = 0; b <= 0xFF; ++b) mark(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) mark({static_cast<char>(lead), static_cast<char>(trail)});
  for (uint32_t pointer = 0; pointer < 39420; ++pointer)
    mark({static_cast<char>(pointer / 12600 + 0x81), static_cast<char>(pointer % 12600 / 1260 + 0x30),
          static_cast<char>(pointer % 1260 / 10 + 0x81), static_cast<char>(pointer % 10 + 0x30)});
  for (char32_t cp = 0x10000; cp <= 0x10FFFF; ++cp) decodable[cp] = true;

  int failures = 0, refused = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF && failures < 10; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string bytes;
    const size_t written = append_gb18030(bytes, cp);
    if (!decodable[cp]) {
      ++refused;
      if (written != 0) {
        ++failures;
        ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp) << " is never decoded but was written";
      }
      continue;
    }
    bool error = true;
    const std::string back = decode_gb18030(bytes, &error);
    if (written == 0 || error || back != utf8(cp)) {
      ++failures;
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp) << " wrote " << written << " bytes";
    }
  }
  EXPECT_LT(refused, 40);  // U+E5E5 and the few moved private-use code points, nothing more
  // and every two-byte sequence the decoder reads maps to a code point whose bytes decode to it
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string in{static_cast<char>(lead), static_cast<char>(trail)};
      bool error = false;
      const std::string text = decode_gb18030(in, &error);
      if (error) continue;
      bool unencodable = true;
      const std::string again = encode_gb18030(text, &unencodable);
      EXPECT_FALSE(unencodable);
      EXPECT_EQ(again.size(), 2u) << std::hex << lead << " " << trail;
      EXPECT_EQ(decode_gb18030(again, &error), text);
    }
  }
}

TEST(EncodeUtf16, RoundTripsThroughTheDecoder) {
  const std::string text = "A你\n😀\r\n" + utf8(0xFFFD) + utf8(0x10FFFF);
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "BE" : "LE");
    const std::string bytes = encode_utf16(text, big);
    EXPECT_EQ(bytes.size(), 2u * 10);  // 6 BMP units and two pairs
    EXPECT_EQ(decode_utf16(bytes, big), text);
  }
  EXPECT_EQ(encode_utf16("😀", true), BYTES("\xD8\x3D\xDE\x00"));
}

// Decoding with offsets gives the same text and label as decode_text, and each text byte points
// at the start of the file bytes its character came from.
TEST(DecodeMapped, AgreesWithDecodeTextAndPointsAtCharacterStarts) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint32_t> char_starts;  // the file offset of each decoded character, then the end
  };
  const Case cases[] = {
      {"utf-8", "a你", {0, 1, 4}},
      {"bom", BYTES("\xEF\xBB\xBF" "a\xC3" "b"), {3, 4, 5, 6}},
      {"utf-16 le odd byte", BYTES("\xFF\xFE" "a\0" "\x3D\xD8\x00\xDE" "x"), {2, 4, 8}},
      {"utf-16 be lone surrogate", BYTES("\xFE\xFF" "\xD8\x3D" "\0a"), {2, 4, 6}},
      {"gbk", BYTES("\xC4\xE3" "a" "\x94\x39\xFC\x36" "\x80"), {0, 2, 3, 7, 8}},
      // a lead byte before a line feed: the replacement covers the lead byte only
      {"gbk error", BYTES("\x81\n\xFF"), {0, 1, 2, 3}},
      // three pending bytes then a non-digit: the last two are read again
      {"gbk four-byte error", BYTES("\x81\x30\x81\n"), {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MappedText mapped = decode_text_mapped(c.bytes);
    const DecodedText plain = decode_text(c.bytes);
    EXPECT_EQ(mapped.decoded.text, plain.text);
    EXPECT_EQ(mapped.decoded.label, plain.label);
    ASSERT_EQ(mapped.starts.size(), plain.text.size() + 1);
    std::vector<uint32_t> starts;
    for (size_t o = 0; o < plain.text.size(); ++o)
      if ((static_cast<unsigned char>(plain.text[o]) & 0xC0) != 0x80) starts.push_back(mapped.starts[o]);
    starts.push_back(mapped.starts.back());
    EXPECT_EQ(starts, c.char_starts);
  }

  // random bytes, biased towards GBK lead and four-byte digits
  std::mt19937 rng(13);
  const unsigned char alphabet[] = {0x0A, 0x30, 0x39, 0x41, 0x7F, 0x80, 0x81, 0x84, 0xA1, 0xC4, 0xE3, 0xFE, 0xFF};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int len = static_cast<int>(rng() % 12);
    for (int k = 0; k < len; ++k) bytes.push_back(static_cast<char>(alphabet[rng() % sizeof alphabet]));
    const MappedText mapped = decode_text_mapped(bytes);
    ASSERT_EQ(mapped.decoded.text, decode_text(bytes).text) << round;
    for (size_t o = 1; o < mapped.starts.size(); ++o) ASSERT_LE(mapped.starts[o - 1], mapped.starts[o]);
    ASSERT_LE(mapped.starts.back(), bytes.size());
  }
}

}  // namespace
}  // namespace lintora
