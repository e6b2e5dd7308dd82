// Assembles the program's command table from each subsystem's registrations.
#include "command_table.h"
#include "commands.h"

namespace lintora {

CommandTable build_command_table() {
  CommandTable table;
  register_app_commands(table);
  register_subtitle_commands(table);
  register_align_commands(table);
  register_service_commands(table);
  return table;
}

}  // namespace lintora
