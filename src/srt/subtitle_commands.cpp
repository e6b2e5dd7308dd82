// kv_parse_subtitle, kv_export_subtitle and kv_subtitle_layout.
#include "srt/subtitle_commands.h"

#include "encoding/path_text.h"
#include "core/input_file.h"
#include "core/os_error.h"
#include "encoding/binary_check.h"
#include "core/records.h"
#include "core/stage_clock.h"
#include "srt/subtitle_parser.h"
#include "srt/subtitle_splice.h"
#include "srt/subtitle_writer.h"

namespace lintora::inline srt {

void register_subtitle_commands(CommandTable& table) {
  // The answer is written straight to text: for a large file the tree would cost more than the parse.
  table.add_answer("kv_parse_subtitle", CommandKind::kSync, [](const Args& args, AppContext&) -> Result<Answer> {
    LINTORA_TRY(path, args.get<std::string>("path"));
    path = path_bytes_of(path);  // the file's real bytes
    auto bytes = read_input_file(path, kMaxInputFileBytes);
    if (!bytes.ok()) return fail("读取字幕文件失败：" + bytes.error());
    if (looks_binary(*bytes)) return fail("不是字幕文件：" + file_name_of(path_text_of(path)) + " 看起来是二进制文件");
    stage_mark("read");
    auto parsed = parse_subtitle_bytes_moved(std::move(bytes).value());
    stage_mark("parsed");
    return Answer::from_records(std::move(parsed));
  });

  // Without original_path the standard writer; with it, the imported file's own bytes with the
  // texts replaced (the imported file is only read, unless it is the target itself).
  table.add("kv_export_subtitle", CommandKind::kSync, [](const Args& args, AppContext&) -> Result<Json> {
    LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
    LINTORA_TRY(path, args.get<std::string>("path"));
    path = path_bytes_of(path);  // the file's real bytes
    LINTORA_TRY(format, args.get<std::string>("format"));
    LINTORA_TRY(original_path, args.get_optional<std::string>("original_path"));
    if (original_path) original_path = path_bytes_of(*original_path);
    LINTORA_TRY(target_name, args.get_optional<std::string>("target_encoding"));
    LINTORA_TRY(imported_texts, args.get_optional<std::vector<std::string>>("imported_texts"));
    const auto target = parse_target_encoding(target_name.value_or("original"));
    if (!target) return fail("不支持的目标编码：" + *target_name);

    std::string content;
    if (original_path) {
      auto original = read_input_file(*original_path, kMaxInputFileBytes);
      if (!original.ok()) return fail(std::string(kOriginalChanged) + original.error());
      auto spliced = splice_subtitles(*original, subtitles, format, *target, imported_texts ? &*imported_texts : nullptr);
      if (!spliced.ok()) return std::move(spliced).take_error();
      content = std::move(spliced).value();
    } else {
      content = write_subtitles(subtitles, format);
    }
    auto written = write_whole_file(path, content);
    if (!written.ok()) return fail("写入失败：" + written.error());
    return Json(path_text_of(path));
  });

  table.add("kv_subtitle_layout", CommandKind::kSync, [](const Args& args, AppContext&) -> Result<Json> {
    LINTORA_TRY(path, args.get<std::string>("path"));
    path = path_bytes_of(path);  // the file's real bytes
    auto bytes = read_input_file(path, kMaxInputFileBytes);
    if (!bytes.ok()) return fail("读取字幕文件失败：" + bytes.error());
    const SubtitleLayout layout = subtitle_layout(*bytes);
    return Json{{"format", layout.format}, {"encoding", layout.encoding}, {"line_end", layout.line_end}};
  });
}

}  // namespace lintora::inline srt
