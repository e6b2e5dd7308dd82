// The online-service commands (feedback, reviews) and the shared HTTP client they and the update
// commands use.
#pragma once

#include <memory>

#include "core/command_table.h"
#include "network/service_client.h"

namespace lintora::inline network {

// The name under which the set-up step stores the shared ServiceClient (AppContext::service).
inline constexpr const char* kHttpServiceName = "http";

// The shared client: the one the set-up step stored in the context, else (the command-line
// runner) one default client built on first use.
Result<std::shared_ptr<ServiceClient>> service_client_for(AppContext& ctx);

// Adds kv_feedback and kv_reviews.
void register_service_commands(CommandTable& table);

}  // namespace lintora::inline network
