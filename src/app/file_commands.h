// File utility commands: text files written for the page, folder scans, dictionary backups, links.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace lintora::inline app {

// Writes `content` unchanged (created or truncated). Message: "写入失败：{}".
Status write_text_file(const std::string& path, const std::string& content);

// Lists the subtitle files (srt, ass, ssa, vtt, txt; any case) directly inside `folder`,
// sorted by code point. Messages: "无法读取文件夹：{}", "读取条目失败：{}".
Result<std::vector<std::string>> scan_folder(const std::string& folder);

// Writes the dictionary backup text unchanged. Message: "导出词库失败：{}".
Status dict_export(const std::string& path, const std::string& json);

// Reads the whole backup file as UTF-8 text. Message: "导入词库失败：{}".
Result<std::string> dict_import(const std::string& path);

// Opens a web link or mail address with the desktop's default handler, without waiting.
// Message: "打开浏览器失败：{}".
Status open_url(const std::string& url);

// Whether `name` has one of the subtitle extensions taken after its last dot.
bool has_subtitle_extension(const std::string& name);

}  // namespace lintora::inline app
