// Source document import (TXT, Markdown and every other name as text; DOCX through its main part).
#include "source_import.h"

#include "binary_check.h"
#include "decode_text.h"
#include "os_error.h"
#include "text_util.h"
#include "zip_archive.h"

namespace lintora {

namespace {

// Folds only ASCII A to Z before comparing, so "Report.DOCX" matches. A path shorter than the
// extension is rejected first, so path.size() - kExt.size() never wraps.
bool ends_with_docx(const std::string& path) {
  static constexpr std::string_view kExt = ".docx";
  if (path.size() < kExt.size()) return false;
  for (size_t i = 0; i < kExt.size(); ++i) {
    char c = path[path.size() - kExt.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExt[i]) return false;
  }
  return true;
}

// string_view::compare shortens the compared length to what remains after pos, so a prefix that
// runs past the end does not match. pos must be at most s.size(), and every caller passes an index
// inside the text.
bool starts_with(std::string_view s, size_t pos, std::string_view prefix) {
  return s.compare(pos, prefix.size(), prefix) == 0;
}

// Decodes &amp; &lt; &gt; &quot; &apos; in one left-to-right pass; anything else stays.
std::string decode_named_references(std::string_view text) {
  static constexpr struct {
    std::string_view ref;
    char ch;
  } kRefs[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  // The output is never scanned again, so "&amp;lt;" becomes "&lt;" and not "<". An ampersand that
  // starts none of the five references is copied as it is.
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
    }
    out += text[i++];
  }
  return out;
}

}  // namespace

// Scans the part as plain text rather than parsing the XML. Every tag is skipped, and only
// character runs after a <w:t> or <w:t ...> opening tag are kept. Example:
// "<w:p><w:r><w:t>Hi</w:t></w:r></w:p>" gives "Hi\n".
std::string extract_document_text(std::string_view xml) {
  std::string out;
  bool in_tag = false, in_text = false;
  size_t i = 0;
  while (i < xml.size()) {
    char c = xml[i];
    if (c == '<') {
      if (starts_with(xml, i, "</w:p") || starts_with(xml, i, "</w:tr")) {
        // The newline is added only when text comes before it and that text does not already end
        // in one. Empty paragraphs and rows therefore add no blank lines, and the output never
        // starts with a newline.
        if (!out.empty() && out.back() != '\n') out += '\n';
      }
      // The space form catches text elements with attributes. The tag name must end right there,
      // so <w:tab/> or <w:tbl> are not taken as text.
      if (starts_with(xml, i, "<w:t>") || starts_with(xml, i, "<w:t ")) {
        size_t close = xml.find('>', i);
        // If no closing '>' follows, the element falls through and is handled like any other tag.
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
      // The whole run up to the next '<' is taken at once. A run that is entirely White_Space is
      // dropped, while the spaces inside other runs stay.
      size_t end = xml.find('<', i);
      if (end == std::string_view::npos) end = xml.size();
      std::string_view run = xml.substr(i, end - i);
      if (!trim_white_space(run).empty()) out.append(run);
      i = end;
    } else {
      ++i;
    }
  }
  // References are decoded only after the tag scan, so an encoded "&lt;" inside text is never
  // taken for the start of a tag.
  return decode_named_references(out);
}

Result<SourceResult> import_docx(std::string_view bytes) {
  // Only the main document part is read, capped at kMaxDocxPartSize bytes. Headers, footnotes and
  // other parts are not imported.
  ZipEntryRead part = read_zip_entry(bytes, "word/document.xml", kMaxDocxPartSize);
  if (!part.ok) {
    switch (part.error.kind) {
      case ZipReadError::kNotZip: return fail("不是有效的 DOCX 文件：" + part.error.message);
      case ZipReadError::kNoEntry: return fail("DOCX 中缺少 word/document.xml");
      case ZipReadError::kRead: return fail("读取 DOCX 失败：" + part.error.message);
    }
  }
  // The part must already be valid UTF-8; no other encoding of the XML is converted.
  if (!is_valid_utf8(part.data)) return fail("读取 DOCX 失败：stream did not contain valid UTF-8");
  SourceResult result;
  result.text = extract_document_text(part.data);
  result.encoding = "DOCX";
  result.chars = count_non_white_space(result.text);
  return result;
}

Result<SourceResult> parse_source(const std::string& path) {
  auto bytes = read_whole_file(path);
  if (!bytes.ok()) return fail("读取原文失败：" + bytes.error());
  // The extension alone decides DOCX, and this test comes before looks_binary, so DOCX bytes never
  // reach the binary check.
  if (ends_with_docx(path)) return import_docx(*bytes);
  if (looks_binary(*bytes)) return fail("不是文本原文：" + file_name_of(path) + " 看起来是二进制文件");
  // Every other file goes through decode_text, and its label is reported as the encoding. chars
  // counts code points that are not White_Space.
  DecodedText decoded = decode_text(*bytes);
  SourceResult result;
  result.text = std::move(decoded.text);
  result.encoding = std::move(decoded.label);
  result.chars = count_non_white_space(result.text);
  return result;
}

}  // namespace lintora
