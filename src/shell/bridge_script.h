// The script injected at document start that defines window.__KV_SHELL__.
#pragma once

#include <string>

namespace lintora::inline shell {

// The name of the script message handler the page posts {id, cmd, args} to.
inline constexpr const char* kMessageHandler = "kvShell";

// The injected script; release builds set __KV_SHELL__.release so the page guard turns on.
std::string bridge_script(bool release);

}  // namespace lintora::inline shell
