// The application's own commands: file utilities, source import, corrections, reports, history.
#pragma once

#include "core/command_table.h"

namespace lintora::inline app {

// Adds the file, source, correction, report and history commands.
void register_app_commands(CommandTable& table);

}  // namespace lintora::inline app
