// kv_parse_subtitle and kv_export_subtitle.
#include "binary_check.h"
#include "commands.h"
#include "os_error.h"
#include "records.h"
#include "subtitle_parser.h"
#include "subtitle_writer.h"

namespace lintora {

void register_subtitle_commands(CommandTable& table) {
  table.add("kv_parse_subtitle", CommandKind::kSync, [](const Args& args, AppContext&) -> Result<Json> {
    LINTORA_TRY(path, args.get<std::string>("path"));
    auto bytes = read_whole_file(path);
    if (!bytes.ok()) return fail("读取字幕文件失败：" + bytes.error());
    if (looks_binary(*bytes)) return fail("不是字幕文件：" + file_name_of(path) + " 看起来是二进制文件");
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
