// Source import: text files through the decoder, DOCX body text, and the DOCX failures.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/all_commands.h"
#include "app/source_import.h"
#include "core/command_table.h"
#include "core/os_error.h"
#include "docx/docx_text.h"
#include "docx/zip_archive.h"
#include "temp_dir.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(LINTORA_TEST_DATA) + "/source/";

struct TempDir : testing::TempDir {
  TempDir() : testing::TempDir("lintora-source") {}
};

// The stream is a temporary opened in binary mode, so the bytes land unchanged and the file is
// flushed and closed at the end of this statement, before any later call reads it.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One entry for make_zip: deflate unless a method is given, and with encrypted set the entry is
// AES-128 encrypted under a fixed password.
struct Part {
  std::string name;
  std::string data;
  zip_int32_t method = ZIP_CM_DEFLATE;
  bool encrypted = false;
};

// A ZIP archive built with libzip in memory.
std::string make_zip(const std::vector<Part>& parts) {
  zip_error_t err;
  zip_error_init(&err);
  // An empty in-memory buffer receives the archive; zip_source_keep adds a reference so the buffer
  // outlives zip_close, and the written bytes can still be read back.
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
  EXPECT_NE(za, nullptr);
  for (const auto& p : parts) {
    // With freep 0 libzip does not own p.data, and it reads the bytes only at zip_close, so parts
    // must stay alive until then, which the caller's vector ensures.
    zip_source_t* src = zip_source_buffer(za, p.data.data(), p.data.size(), 0);
    zip_int64_t i = zip_file_add(za, p.name.c_str(), src, 0);
    EXPECT_GE(i, 0);
    EXPECT_EQ(zip_set_file_compression(za, i, p.method, 0), 0);
    if (p.encrypted) {
      EXPECT_EQ(zip_file_set_encryption(za, i, ZIP_EM_AES_128, "secret"), 0) << zip_strerror(za);
    }
  }
  // zip_close is where libzip compresses the entries and writes the whole archive into `out`.
  EXPECT_EQ(zip_close(za), 0);
  // The kept source is reopened and read in 4 KiB chunks until a read returns 0 at the end or -1
  // on an error.
  zip_source_open(out);
  std::string bytes;
  char buf[4096];
  zip_int64_t n;
  while ((n = zip_source_read(out, buf, sizeof buf)) > 0) bytes.append(buf, n);
  zip_source_close(out);
  // Drops the extra reference taken by zip_source_keep.
  zip_source_free(out);
  return bytes;
}

// Offsets of the local and central headers of one entry.
struct Headers {
  size_t local = std::string::npos;
  size_t central = std::string::npos;
};

// Each central directory record starts with PK\1\2. Its name length is at offset 28, the name at
// 46, and the local header's offset at 42. For "word/document.xml" name_len is 17. The loop keeps
// scanning after a match, so the last matching record wins, and npos in both fields means no entry
// has that name.
Headers find_headers(const std::string& zip, const std::string& name) {
  Headers h;
  for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
    uint16_t name_len;
    std::memcpy(&name_len, zip.data() + at + 28, 2);
    if (zip.compare(at + 46, name_len, name) != 0) continue;
    h.central = at;
    uint32_t local;
    std::memcpy(&local, zip.data() + at + 42, 4);
    h.local = local;
  }
  return h;
}

// Overwrites a little-endian field of both headers (offsets: local, central).
template <class T>
void patch(std::string& zip, const std::string& name, size_t local_off, size_t central_off, T value) {
  // ASSERT_NE in a void helper returns from patch only, so a missing entry fails the test without
  // writing at npos.
  Headers h = find_headers(zip, name);
  ASSERT_NE(h.central, std::string::npos);
  // Both copies are overwritten so a reader that trusts either header sees the same forged value.
  std::memcpy(zip.data() + h.local + local_off, &value, sizeof value);
  std::memcpy(zip.data() + h.central + central_off, &value, sizeof value);
}
// Standard ZIP layout: method at 8 in the local header and 10 in the central one, CRC-32 at 14 and
// 16, uncompressed size at 22 and 24, all little-endian.
void patch_method(std::string& zip, const std::string& name, uint16_t m) { patch(zip, name, 8, 10, m); }
void patch_crc(std::string& zip, const std::string& name, uint32_t crc) { patch(zip, name, 14, 16, crc); }
void patch_size(std::string& zip, const std::string& name, uint32_t size) { patch(zip, name, 22, 24, size); }

// Wraps the body as a main document part with the WordprocessingML namespace and a closing section
// properties element.
std::string document(const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
         body + "<w:sectPr/></w:body></w:document>";
}

// The text goes in unescaped, so callers can put entity and character references straight into the
// XML.
std::string para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

TEST(DocumentText, ScanTakesTextElementsOnly) {
  struct Case {
    const char* name;
    std::string xml;
    std::string expected;
  };
  const std::string cell_a = "<w:tc><w:p><w:r><w:t>A</w:t></w:r></w:p></w:tc>";
  // Taken together the expectations show a newline after each paragraph, table cell paragraph and
  // w:br, a tab for w:tab inside a run, and nothing from markup outside w:t. The last four cases
  // pass bare fragments with no document wrapper.
  const Case cases[] = {
      {"two paragraphs", document(para("第一段") + para("第二段")), "第一段\n第二段\n"},
      {"runs of one paragraph",
       document("<w:p><w:r><w:t>第一</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r><w:rPr><w:b/></w:rPr>"
                "<w:t>段</w:t></w:r></w:p>"),
       "第一段\n"},
      // a text element holding only a space is dropped, so the runs join
      {"blank element between runs",
       document("<w:p><w:r><w:t>甲</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
                "<w:r><w:t>乙</w:t></w:r></w:p>"),
       "甲乙\n"},
      {"ideographic space only", document("<w:p><w:r><w:t>\xE3\x80\x80</w:t></w:r></w:p>" + para("丙")), "丙\n"},
      {"spaces inside a run stay", document(para(" a b ")), " a b \n"},
      {"table rows and cells",
       document("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>A</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B</w:t></w:r>"
                "</w:p></w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:t>C</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r>"
                "<w:t>D</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"),
       "A\nB\nC\nD\n"},
      // one pass: an escaped reference stays a reference; named entities beyond XML's stay as written
      {"references", document(para("&lt;b&gt; &amp;lt; &quot;&apos; &#20013;&#x4E2D;&#X6587; &amp;#20013; &nbsp;")),
       "<b> &lt; \"' 中中文 &#20013; &nbsp;\n"},
      // a reference to a character XML cannot hold, or a malformed one
      {"odd numeric references", document(para("&#0;&#xD800;&#x110000;|&#;&#x;&#12a;&#123")),
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|&#;&#x;&#12a;&#123\n"},
      {"tab and break kept; deleted text and fields add nothing",
       document("<w:p><w:r><w:t>前</w:t><w:tab/><w:br/><w:delText>删</w:delText><w:instrText>PAGE</w:instrText>"
                "<w:t>后</w:t><w:br w:type=\"page\"/><w:t>页</w:t></w:r></w:p>"),
       "前\t\n后\n页\n"},
      // tab stops in paragraph properties are not tabs of the text
      {"tab stops", document("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                             "<w:r><w:t>甲</w:t></w:r></w:p>"),
       "甲\n"},
      {"comments skipped",
       document("<!-- <w:p><w:r><w:t>注释</w:t></w:r></w:p> -->" + para("正<!--<w:t>x</w:t>-->文")), "正文\n"},
      {"unterminated comment", document(para("甲")) + "<!-- <w:t>乙</w:t>", "甲\n"},
      {"empty paragraphs make no empty lines",
       document("<w:p></w:p><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:p>" + para("X") + "<w:p/>"), "X\n"},
      // any closing tag starting with </w:p ends the line, paragraph properties included
      {"closing paragraph properties",
       document("<w:p><w:r><w:t>A</w:t></w:r><w:pPr></w:pPr><w:r><w:t>B</w:t></w:r></w:p>"), "A\nB\n"},
      {"text outside text elements", document("<w:p>loose<w:r>text<w:t>in</w:t>out</w:r></w:p>"), "in\n"},
      {"run reaching the end", "<w:t>末尾", "末尾"},
      {"unterminated text tag", "<w:p><w:t", ""},
      {"tbl is not a text element", "<w:tbl>x</w:tbl>", ""},
      {"text element with attributes", "<w:t xml:space=\"preserve\">q</w:t>", "q"},
  };
  for (const Case& c : cases) {
    // Labels any failure inside the loop with the case name, since every case runs through the
    // same EXPECT_EQ.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extract_document_text(c.xml), c.expected);
  }
}

// The header and footnotes parts hold text too, yet only word/document.xml is read. chars is 6:
// the three ideographs of each paragraph, with the two newlines not counted.
TEST(DocxImport, ReadsTheMainPartOnly) {
  std::string zip = make_zip({
      {"[Content_Types].xml", "<Types/>"},
      {"word/header1.xml", document(para("页眉"))},
      {"word/document.xml", document(para("第一段") + para("第二段"))},
      {"word/footnotes.xml", document(para("脚注"))},
  });
  auto r = import_docx(zip);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->text, "第一段\n第二段\n");
  EXPECT_EQ(r->encoding, "DOCX");
  EXPECT_EQ(r->chars, 6u);
  EXPECT_FALSE(r->warning.has_value());
}

// A stored entry needs no inflating, so this checks the uncompressed path through the reader.
TEST(DocxImport, ReadsStoredEntries) {
  auto r = import_docx(make_zip({{"word/document.xml", document(para("存储")), ZIP_CM_STORE}}));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->text, "存储\n");
}

TEST(DocxImport, Failures) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const std::string doc = document(para("正文"));
  // The entry still inflates normally; only the CRC in both headers is forged, so the failure can
  // come only from the checksum check after inflating.
  std::string bad_crc = make_zip({{"word/document.xml", doc}});
  patch_crc(bad_crc, "word/document.xml", 0x12345678);
  // The entry is stored, so its bytes stay readable, and only the method field in both headers
  // changes.
  std::string unknown_method = make_zip({{"word/document.xml", doc, ZIP_CM_STORE}});
  patch_method(unknown_method, "word/document.xml", 97);
  // Halving the archive cuts off the central directory at its end, so the bytes are no longer
  // recognised as a ZIP at all.
  std::string truncated = make_zip({{"word/document.xml", doc}});
  truncated.resize(truncated.size() / 2);

  // An encrypted entry and an unknown method are reported as a missing main part, the same as a
  // wrong name, while CRC and UTF-8 problems fail after the entry is found and use the
  // read-failure message.
  const Case cases[] = {
      {"not a zip", "plain text, not an archive", "不是有效的 DOCX 文件：Not a zip archive"},
      {"empty file", "", "不是有效的 DOCX 文件：Not a zip archive"},
      // an old-format Word file whose name was changed
      {"compound file", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
       "不是有效的 DOCX 文件：Not a zip archive"},
      {"cut off", truncated, "不是有效的 DOCX 文件：Not a zip archive"},
      {"no main part", make_zip({{"word/styles.xml", doc}}), "DOCX 中缺少 word/document.xml"},
      {"name differs in case", make_zip({{"Word/Document.xml", doc}}), "DOCX 中缺少 word/document.xml"},
      {"encrypted entry", make_zip({{"word/document.xml", doc, ZIP_CM_DEFLATE, true}}),
       "DOCX 中缺少 word/document.xml"},
      {"unsupported compression", unknown_method, "DOCX 中缺少 word/document.xml"},
      {"checksum mismatch", bad_crc, "读取 DOCX 失败：CRC error"},
      // password protection: a compound file with an EncryptedPackage stream, or such an entry in a ZIP
      {"encrypted document",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(500, '\0') +
           std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32) + std::string(100, '\0'),
       "文档已加密，请先在 Word 中取消密码后再导入"},
      {"encrypted package in a zip", make_zip({{"EncryptedPackage", "xx"}, {"EncryptionInfo", "yy"}}),
       "文档已加密，请先在 Word 中取消密码后再导入"},
      {"empty encrypted package", make_zip({{"EncryptedPackage", ""}, {"word/document.xml", doc}}),
       "文档已加密，请先在 Word 中取消密码后再导入"},
      {"not UTF-8", make_zip({{"word/document.xml", "<w:t>\xD5\xFD\xCE\xC4</w:t>"}}),
       "读取 DOCX 失败：stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = import_docx(c.bytes);
    // If the import wrongly succeeds, the text it produced is printed beside the failure.
    ASSERT_FALSE(r.ok()) << r->text;
    EXPECT_EQ(r.error(), c.expected);
  }
}

// A zip source producing `size` zero bytes without holding them in memory.
zip_int64_t zeros_callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* left = static_cast<std::pair<zip_uint64_t, zip_uint64_t>*>(state);  // {size, remaining}
  switch (cmd) {
    case ZIP_SOURCE_OPEN: left->second = left->first; return 0;
    case ZIP_SOURCE_READ: {
      zip_uint64_t n = std::min(len, left->second);
      std::memset(data, 0, n);
      left->second -= n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = left->first;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The list of supported commands ends with -1, and any other command falls to the default
      // -1.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
  }
}

// A small archive whose one entry inflates to `size` zero bytes.
std::string make_bomb(zip_uint64_t size) {
  // Zeros compress extremely well, so even a part past the size bound gives an archive of a few
  // hundred KiB.
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
  std::pair<zip_uint64_t, zip_uint64_t> state{size, size};
  // `state` lives on this stack frame and zeros_callback reads it during zip_close, which runs
  // before the function returns.
  zip_source_t* src = zip_source_function(za, zeros_callback, &state);
  zip_int64_t i = zip_file_add(za, "word/document.xml", src, 0);
  // The last argument is the compression level, here 1.
  zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 1);
  EXPECT_EQ(zip_close(za), 0);
  zip_source_open(out);
  std::string bytes;
  char buf[1 << 16];
  zip_int64_t n;
  while ((n = zip_source_read(out, buf, sizeof buf)) > 0) bytes.append(buf, n);
  zip_source_close(out);
  zip_source_free(out);
  return bytes;
}

TEST(DocxImport, RefusesAnEntryInflatingPastTheBound) {
  const std::string refused = "读取 DOCX 失败：解压后的内容超过 256 MiB 上限，已拒绝读取";
  std::string bomb = make_bomb(kMaxDocxPartSize + 1);
  // 2u << 20 is 2,097,152 bytes, so the archive stays under 2 MiB while declaring more than
  // kMaxDocxPartSize.
  ASSERT_LT(bomb.size(), 2u << 20);  // a small file
  // Refused on its declared size, before inflating anything.
  EXPECT_EQ(import_docx(bomb).error(), refused);
  // A declared size that lies is caught on the bytes actually inflated.
  patch_size(bomb, "word/document.xml", 100);
  // With the size header claiming 100 bytes, the limit has to be enforced while inflating, and the
  // same message is expected.
  auto r = import_docx(bomb);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), refused);
}

// The third argument to read_zip_entry is the size bound. A 1000-byte entry passes at 1000 and
// fails at 999 with kRead, so the bound is inclusive.
TEST(DocxImport, BoundCountsTheExactSize) {
  std::string zip = make_zip({{"word/document.xml", std::string(1000, 'x')}});
  EXPECT_TRUE(read_zip_entry(zip, "word/document.xml", 1000).ok);
  auto over = read_zip_entry(zip, "word/document.xml", 999);
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.error.kind, ZipReadError::kRead);
}

TEST(TextImport, DecodesAndCounts) {
  struct Case {
    const char* file;
    std::string text;
    const char* encoding;
    uint64_t chars;
  };
  // Only visible characters count. In gbk.txt, 第一句话，读给你听。 gives 10, 第二句 gives 3 and “引号” gives 4,
  // making 17, while CR, LF, the ideographic space and the blank add nothing.
  const Case cases[] = {
      // line breaks, the ideographic space and the blank do not count
      {"gbk.txt", "第一句话，读给你听。\r\n　第二句 “引号”\n", "GBK/GB18030", 17},
      {"heading.md", "# 标题\n", "UTF-8", 3},  // markup stays
      {"empty.txt", "", "UTF-8", 0},
      {"utf8-bom.txt", "原文 一\n", "UTF-8 (BOM)", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = parse_source(kData + c.file);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->text, c.text);
    EXPECT_EQ(r->encoding, c.encoding);
    EXPECT_EQ(r->chars, c.chars);
  }
}

TEST(ParseSource, ChoosesTheReaderByName) {
  TempDir dir;
  const std::string zip = make_zip({{"word/document.xml", document(para("第一段"))}});
  // The .docx extension is matched without regard to case.
  for (const char* name : {"a.docx", "B.DOCX", "c.DocX"}) {
    SCOPED_TRACE(name);
    write_file(dir / name, zip);
    auto r = parse_source(dir / name);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->encoding, "DOCX");
    EXPECT_EQ(r->text, "第一段\n");
  }
  // Any other name is text, even with Word content.
  write_file(dir / "a.docx.txt", "正文");
  EXPECT_EQ(parse_source(dir / "a.docx.txt")->encoding, "UTF-8");
  // These four bytes start an old compound file, but under a .doc name they are decoded as text
  // and succeed. The same bytes under .docx fail as a ZIP, so only the name picks the reader.
  write_file(dir / "old.doc", std::string("\xD0\xCF\x11\xE0", 4));
  EXPECT_TRUE(parse_source(dir / "old.doc").ok());
  write_file(dir / "old.docx", std::string("\xD0\xCF\x11\xE0", 4));
  EXPECT_EQ(parse_source(dir / "old.docx").error(), "不是有效的 DOCX 文件：Not a zip archive");
}

TEST(ParseSource, ThroughTheCommandTable) {
  const CommandTable table = build_command_table();
  AppContext ctx;
  // Arguments arrive as a JSON object keyed by name, and the command's result is JSON.
  auto r = table.call("kv_parse_source", {{"path", kData + "heading.md"}}, ctx);
  ASSERT_TRUE(r.ok()) << r.error();
  // An absent warning serialises as null, and chars is 3 because the blank after # is not counted.
  EXPECT_EQ(dump_json(*r), R"({"text":"# 标题\n","encoding":"UTF-8","chars":3,"warning":null})");
  TempDir dir;
  // A missing file gives the same OS error text whichever reader its extension would pick.
  for (const char* name : {"missing.txt", "missing.docx"}) {
    auto missing = table.call("kv_parse_source", {{"path", dir / name}}, ctx);
    EXPECT_EQ(missing.error(), "读取原文失败：No such file or directory (os error 2)");
  }
  // Omitting path is rejected by the command table's key check and reported by key name.
  EXPECT_EQ(table.call("kv_parse_source", Json::object(), ctx).error(),
            "command kv_parse_source missing required key path");
}

}  // namespace
}  // namespace lintora
