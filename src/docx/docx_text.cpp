// The body text of a DOCX: its main part's text elements, one line per paragraph or table row.
#include "docx/docx_text.h"

#include "docx/zip_archive.h"
#include "encoding/decode_text.h"
#include "encoding/text_util.h"
#include "encoding/utf8_append.h"

namespace lintora::inline docx {

namespace {

bool starts_with(std::string_view s, size_t pos, std::string_view prefix) {
  return s.compare(pos, prefix.size(), prefix) == 0;
}

// "&#20013;" or "&#x4E2D;" at text[i]: appends the character (U+FFFD for one XML cannot hold)
// and returns the reference's length; 0 when there is no reference there.
size_t append_numeric_reference(std::string& out, std::string_view text, size_t i) {
  if (!starts_with(text, i, "&#")) return 0;
  size_t k = i + 2;
  const bool hex = k < text.size() && (text[k] == 'x' || text[k] == 'X');
  if (hex) ++k;
  const size_t digits_from = k;
  uint32_t cp = 0;
  for (; k < text.size() && k - digits_from < 8; ++k) {
    const char c = text[k];
    int v = c >= '0' && c <= '9' ? c - '0' : !hex ? -1 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) break;
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
  }
  if (k == digits_from || k >= text.size() || text[k] != ';') return 0;
  const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                       (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
  encoding::append_utf8(out, allowed ? cp : 0xFFFD);
  return k + 1 - i;
}

// Decodes &amp; &lt; &gt; &quot; &apos; and numeric references in one left-to-right pass;
// anything else stays.
std::string decode_named_references(std::string_view text) {
  static constexpr struct {
    std::string_view ref;
    char ch;
  } kRefs[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&') {
      bool done = false;
      for (const auto& r : kRefs) {
        if (starts_with(text, i, r.ref)) {
          out += r.ch;
          i += r.ref.size();
          done = true;
          break;
        }
      }
      if (done) continue;
      if (size_t used = append_numeric_reference(out, text, i)) {
        i += used;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

constexpr const char* kEncryptedDocx = "文档已加密，请先在 Word 中取消密码后再导入";
// The stream name as a compound file's directory holds it (UTF-16LE); an old .doc has none.
constexpr std::string_view kEncryptedPackageName{
    "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32};

}  // namespace

std::string extract_document_text(std::string_view xml) {
  std::string out;
  bool in_tag = false, in_text = false;
  size_t i = 0;
  while (i < xml.size()) {
    char c = xml[i];
    if (c == '<') {
      if (starts_with(xml, i, "<!--")) {
        // a comment's text is not the document's
        const size_t end = xml.find("-->", i + 4);
        i = end == std::string_view::npos ? xml.size() : end + 3;
        continue;
      }
      // a run's break and tab; the tab stops of paragraph properties carry attributes
      if (starts_with(xml, i, "<w:br/>") || starts_with(xml, i, "<w:br ") || starts_with(xml, i, "<w:cr/>")) {
        out += '\n';
      } else if (starts_with(xml, i, "<w:tab/>") || starts_with(xml, i, "<w:tab />")) {
        out += '\t';
      }
      if (starts_with(xml, i, "</w:p") || starts_with(xml, i, "</w:tr")) {
        if (!out.empty() && out.back() != '\n') out += '\n';
      }
      if (starts_with(xml, i, "<w:t>") || starts_with(xml, i, "<w:t ")) {
        size_t close = xml.find('>', i);
        if (close != std::string_view::npos) {
          i = close + 1;
          in_tag = false;
          in_text = true;
          continue;
        }
      }
      in_tag = true;
      in_text = false;
      ++i;
    } else if (c == '>') {
      in_tag = false;
      ++i;
    } else if (in_tag) {
      ++i;
    } else if (in_text) {
      size_t end = xml.find('<', i);
      if (end == std::string_view::npos) end = xml.size();
      std::string_view run = xml.substr(i, end - i);
      if (!trim_white_space(run).empty()) out.append(run);
      i = end;
    } else {
      ++i;
    }
  }
  return decode_named_references(out);
}

Result<SourceResult> import_docx(std::string_view bytes) {
  // a password-protected Word document is a compound file holding an EncryptedPackage stream
  if (bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) &&
      bytes.find(kEncryptedPackageName) != std::string_view::npos)
    return fail(kEncryptedDocx);
  const ZipEntryRead package = read_zip_entry(bytes, "EncryptedPackage", 0);  // only whether it is there
  if (package.ok || package.error.kind == ZipReadError::kRead) return fail(kEncryptedDocx);
  ZipEntryRead part = read_zip_entry(bytes, "word/document.xml", kMaxDocxPartSize);
  if (!part.ok) {
    switch (part.error.kind) {
      case ZipReadError::kNotZip: return fail("不是有效的 DOCX 文件：" + part.error.message);
      case ZipReadError::kNoEntry: return fail("DOCX 中缺少 word/document.xml");
      case ZipReadError::kRead: return fail("读取 DOCX 失败：" + part.error.message);
    }
  }
  if (!is_valid_utf8(part.data)) return fail("读取 DOCX 失败：stream did not contain valid UTF-8");
  SourceResult result;
  result.text = extract_document_text(part.data);
  result.encoding = "DOCX";
  result.chars = count_non_white_space(result.text);
  return result;
}

}  // namespace lintora::inline docx
