// The online-service commands.
#include "commands.h"

namespace lintora {

void register_service_commands(CommandTable& table) {}

}  // namespace lintora
