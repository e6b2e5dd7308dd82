// The Word (DOCX) proofreading report: title, summary line and one table row per subtitle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/result.h"

namespace lintora::inline docx {

// "&" "<" ">" and the double quote as references, in that order; nothing else changes.
std::string escape_docx_text(const std::string& text);

// The text of word/document.xml.
std::string build_docx_document(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                                const AppliedSet& applied, const std::string& sub_name);

// The whole package (three entries). Message: "打包失败：{}".
Result<std::string> build_docx_report(const std::vector<Subtitle>& subtitles,
                                      const std::vector<SubtitleResult>& results,
                                      const AppliedSet& applied, const std::string& sub_name);

// Builds the package and writes it to `path`. Messages: "打包失败：{}", "写入失败：{}".
Status export_docx_report(const std::vector<Subtitle>& subtitles, const std::vector<SubtitleResult>& results,
                          const AppliedSet& applied, const std::string& sub_name,
                          const std::string& path);

}  // namespace lintora::inline docx
