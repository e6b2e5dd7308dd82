// Source document import: text files of unknown encoding, and DOCX files through docx/docx_text.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/result.h"

namespace lintora::inline app {

// Reads the source at `path`: DOCX when the lower-cased path ends in ".docx", text otherwise.
// Messages: "读取原文失败：{}", "不是有效的 DOCX 文件：{}", "DOCX 中缺少 word/document.xml",
// "读取 DOCX 失败：{}".
Result<SourceResult> parse_source(const std::string& path);

}  // namespace lintora::inline app
