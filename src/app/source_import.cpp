// Source document import (TXT, Markdown and every other name as text; DOCX through its main part).
#include "app/source_import.h"

#include "encoding/path_text.h"
#include "core/input_file.h"
#include "core/os_error.h"
#include "docx/docx_text.h"
#include "encoding/binary_check.h"
#include "encoding/decode_text.h"
#include "encoding/text_util.h"

namespace lintora::inline app {

namespace {

// Compares the last five bytes with ".docx", lower-casing only ASCII A–Z, so "Notes.DOCX" matches,
// while "a.docx.txt" and any path shorter than five bytes do not.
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

}  // namespace

Result<SourceResult> parse_source(const std::string& path) {
  auto bytes = read_input_file(path, kMaxInputFileBytes);
  if (!bytes.ok()) return fail("读取原文失败：" + bytes.error());
  // The suffix is tested before looks_binary, so a path named .docx never reaches the binary test
  // and goes to the DOCX reader whatever its bytes are.
  if (ends_with_docx(path)) return import_docx(*bytes);
  if (looks_binary(*bytes)) return fail("不是文本原文：" + file_name_of(path_text_of(path)) + " 看起来是二进制文件");
  DecodedText decoded = decode_text(*bytes);
  SourceResult result;
  result.text = std::move(decoded.text);
  result.encoding = std::move(decoded.label);
  // A warning from decoding is copied only when it is non-empty.
  if (!decoded.warning.empty()) result.warning = std::move(decoded.warning);
  // chars counts the non-white-space characters of the decoded text, not its bytes.
  result.chars = count_non_white_space(result.text);
  return result;
}

}  // namespace lintora::inline app
