// Build-time settings of the service client: the service's base address and the tool key.
#pragma once

#include <string>

namespace lintora::inline network {

// The program's identity towards the service.
inline constexpr const char* kToolKey = "KV_lintora";

// "https://host[:port]" of the maker's web service, fixed when the program is built.
std::string service_base();

}  // namespace lintora::inline network
