// kv_run_align.
#include "commands.h"

namespace lintora {

void register_align_commands(CommandTable& table) {}

}  // namespace lintora
