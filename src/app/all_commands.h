// The program's whole command table, assembled from every subsystem's registrations.
#pragma once

#include "core/command_table.h"

namespace lintora::inline app {

// The full table of every command of the program.
CommandTable build_command_table();

}  // namespace lintora::inline app
