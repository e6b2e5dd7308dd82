// Registration of each subsystem's commands into the table.
#pragma once

#include "command_table.h"

namespace lintora {

// File utilities, source import, corrections, reports, history (src/lib).
void register_app_commands(CommandTable& table);
// kv_parse_subtitle, kv_export_subtitle (src/srt).
void register_subtitle_commands(CommandTable& table);
// kv_run_align (src/align).
void register_align_commands(CommandTable& table);
// The online-service commands (src/network).
void register_service_commands(CommandTable& table);

}  // namespace lintora
