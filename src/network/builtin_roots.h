// The root certificates built into the program, independent of any system store.
#pragma once

#include <string>

namespace lintora::inline network {

// PEM text of the public web roots, followed by any extra roots of a test build.
const std::string& builtin_roots_pem();

}  // namespace lintora::inline network
