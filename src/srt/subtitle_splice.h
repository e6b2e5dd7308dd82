// Exporting into the imported file itself: its own bytes with only the changed texts replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "core/result.h"

namespace lintora::inline srt {

// Message prefixes the page tells apart: the imported file can no longer be used; a changed text
// needs the user's choice of encoding; the file's own layout cannot carry a changed text.
inline constexpr std::string_view kOriginalChanged = "原文件已变化：";
inline constexpr std::string_view kConfirmEncoding = "需要确认编码：";
inline constexpr std::string_view kCannotKeepLayout = "无法保留原格式：";

// The encoding of the written file: as read; the whole file as UTF-8 without a byte-order mark;
// or GB18030 (for a GBK/GB18030 file this confirms four-byte sequences, any other file is
// converted whole).
enum class TargetEncoding { kOriginal, kUtf8, kGb18030 };

// "original", "UTF-8", "GB18030"; nullopt for anything else.
std::optional<TargetEncoding> parse_target_encoding(std::string_view name);

// The imported file's bytes with each entry's text replaced by subtitles[k].text; entries whose
// text is unchanged keep their bytes. Fails with a message starting with one of the prefixes
// above: the bytes no longer read as `format` with the same entries (count, numbers, times);
// a changed text in a GBK/GB18030 file needs four-byte sequences and the target is kOriginal;
// the result would not read back as the same entries with the new texts.
// With imported_texts (the texts as they were read at import, one per entry), an entry whose text
// on disk is no longer the imported one refuses the export ("原文件已变化：第 N 条字幕的文字在导入后
// 被修改"): writing the file back would silently undo someone else's edit.
Result<std::string> splice_subtitles(std::string_view original, const std::vector<Subtitle>& subtitles,
                                     std::string_view format, TargetEncoding target,
                                     const std::vector<std::string>* imported_texts = nullptr);

// What the imported file looks like: format and encoding labels, and its line ends: "LF",
// "CRLF", "mixed", or empty when it has none.
struct SubtitleLayout {
  std::string format;
  std::string encoding;
  std::string line_end;
};
SubtitleLayout subtitle_layout(std::string_view bytes);

}  // namespace lintora::inline srt
