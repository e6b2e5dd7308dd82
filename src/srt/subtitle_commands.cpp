// kv_parse_subtitle and kv_export_subtitle.
#include "commands.h"

namespace lintora {

void register_subtitle_commands(CommandTable& table) {}

}  // namespace lintora
