// kv_parse_subtitle and kv_export_subtitle.
#include "srt/subtitle_commands.h"

#include "core/input_file.h"
#include "core/os_error.h"
#include "core/records.h"
#include "srt/subtitle_parser.h"
#include "srt/subtitle_writer.h"

namespace lintora {

void register_subtitle_commands(CommandTable& table) {
  table.add("kv_parse_subtitle", CommandKind::kSync, [](const Args& args, AppContext&) -> Result<Json> {
    LINTORA_TRY(path, args.get<std::string>("path"));
    auto bytes = read_input_file(path, kMaxInputFileBytes);
    if (!bytes.ok()) return fail("读取字幕文件失败：" + bytes.error());
    return to_json(parse_subtitle_bytes(*bytes));
  });

  table.add("kv_export_subtitle", CommandKind::kSync, [](const Args& args, AppContext&) -> Result<Json> {
    LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
    LINTORA_TRY(path, args.get<std::string>("path"));
    LINTORA_TRY(format, args.get<std::string>("format"));
    auto written = write_whole_file(path, write_subtitles(subtitles, format));
    if (!written.ok()) return fail("写入失败：" + written.error());
    return Json(path);
  });
}

}  // namespace lintora
