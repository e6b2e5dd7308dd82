// Reading the body text of a DOCX (the text elements of word/document.xml).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/result.h"

namespace lintora::inline docx {

// Largest inflated size of word/document.xml that is read into memory.
inline constexpr uint64_t kMaxDocxPartSize = 256ull * 1024 * 1024;

// Imports DOCX bytes (messages "不是有效的 DOCX 文件：{}", "DOCX 中缺少 word/document.xml", "读取 DOCX 失败：{}").
Result<SourceResult> import_docx(std::string_view bytes);

// The text of the text elements of a document part, one line per paragraph or table row,
// with the five named XML references decoded once.
std::string extract_document_text(std::string_view xml);

}  // namespace lintora::inline docx
