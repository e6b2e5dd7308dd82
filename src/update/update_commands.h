// The update commands: version check, installer download, verified installer start.
#pragma once

#include "core/command_table.h"
#include "update/installer.h"

namespace lintora::inline update {

// Adds kv_check_update, kv_download_update and kv_launch_installer, starting verified installers
// with `spawn` (replaceable for tests).
void add_update_commands(CommandTable& table, SpawnFn spawn);

// The update commands as the program uses them (installers started as new processes).
void register_update_commands(CommandTable& table);

}  // namespace lintora::inline update
