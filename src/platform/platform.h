// The platform calls of the native side that are not the window: per-user data folder,
// the desktop's open action, starting a process. A Windows port replaces platform_linux.cpp.
#pragma once

#include <string>

#include "core/result.h"

namespace lintora::inline platform {

// The per-user application-data base folder ($XDG_DATA_HOME, else ~/.local/share).
// The error is the platform's text.
Result<std::string> roaming_data_base();

// Opens a URI (web link, mailto:) with the desktop's default handler; does not wait.
Status open_uri(const std::string& uri);

// Starts an executable as a new process with no arguments; does not wait for it.
Status spawn_detached(const std::string& path);

}  // namespace lintora::inline platform
