// The head of a page message posted as JSON text: {"id":…,"cmd":…,"name":…,"timing":…,"take":…,"argsFile":…,"args":…}. Reading it
// stops before the arguments, so the window's thread can dispatch a call without parsing them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lintora::inline shell {

struct MessageHead {
  int64_t id = 0;
  std::string cmd;
  std::string name;  // the command's name of an "invoke"; empty otherwise
  bool timing = false;  // the page asks for the call's stage times with the answer
  bool take = false;  // the page can take a large answer from the answer folder
  std::string args_file = {};  // the token of the file holding the call's arguments, when they came that way
};

// The head when the text is an object whose "id" (an integer), "cmd" and optional "name" (strings)
// and "timing" and "take" (booleans) and "argsFile" (a string) all come before its "args"; nullopt otherwise (the caller then reads the message whole).
std::optional<MessageHead> read_message_head(std::string_view text);

}  // namespace lintora::inline shell
