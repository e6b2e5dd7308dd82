// The service address, in a file of its own so that changing it rebuilds only this file.
#include "network/service_config.h"

#ifndef LINTORA_SERVICE_BASE
#error "LINTORA_SERVICE_BASE must be defined by the build"
#endif

namespace lintora::inline network {

std::string service_base() { return LINTORA_SERVICE_BASE; }

}  // namespace lintora::inline network
