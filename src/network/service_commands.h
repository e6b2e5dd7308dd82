// Registration of the online-service commands with replaceable process start (for tests).
#pragma once

#include "command_table.h"
#include "installer.h"

namespace lintora {

// The name under which the set-up step stores the shared ServiceClient (AppContext::service).
inline constexpr const char* kHttpServiceName = "http";

// Adds kv_check_update, kv_download_update, kv_launch_installer, kv_feedback and kv_reviews,
// starting verified installers with `spawn`.
void add_service_commands(CommandTable& table, SpawnFn spawn);

}  // namespace lintora
