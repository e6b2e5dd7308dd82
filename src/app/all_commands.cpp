// Assembles the program's command table from each subsystem's registrations.
#include "app/all_commands.h"

#include "align/align_commands.h"
#include "app/app_commands.h"
#include "media/media_commands.h"
#include "network/service_commands.h"
#include "review/review_commands.h"
#include "srt/subtitle_commands.h"
#include "update/update_commands.h"

namespace lintora::inline app {

// Starts from an empty table and lets each subsystem add its commands in turn. Every call builds a
// new table, so the command-line runner builds one for --list and another to run a command.
CommandTable build_command_table() {
  CommandTable table;
  register_app_commands(table);
  register_subtitle_commands(table);
  register_align_commands(table);
  register_review_commands(table);
  register_service_commands(table);
  register_update_commands(table);
  register_media_commands(table);
  return table;
}

}  // namespace lintora::inline app
