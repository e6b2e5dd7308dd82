// The subtitle commands: kv_parse_subtitle and kv_export_subtitle.
#pragma once

#include "core/command_table.h"

namespace lintora::inline srt {

// Adds kv_parse_subtitle and kv_export_subtitle.
void register_subtitle_commands(CommandTable& table);

}  // namespace lintora::inline srt
