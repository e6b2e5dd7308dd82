// Source document import: text files of unknown encoding, and the body text of a DOCX.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records.h"
#include "result.h"

namespace lintora {

// Largest inflated size of word/document.xml that is read into memory.
inline constexpr uint64_t kMaxDocxPartSize = 256ull * 1024 * 1024;

// Reads the source at `path`: DOCX when the lower-cased path ends in ".docx", text otherwise.
// Messages: "读取原文失败：{}", "不是有效的 DOCX 文件：{}", "DOCX 中缺少 word/document.xml",
// "读取 DOCX 失败：{}".
Result<SourceResult> parse_source(const std::string& path);

// Imports DOCX bytes (same messages as parse_source, without the file read).
Result<SourceResult> import_docx(std::string_view bytes);

// The text of the text elements of a document part, one line per paragraph or table row,
// with the five named XML references decoded once.
std::string extract_document_text(std::string_view xml);

}  // namespace lintora
