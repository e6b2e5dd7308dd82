// A long page message arrives in parts, each its own post, so that no single post holds the page's
// thread for long: "part <id> <n>\n<piece>" for every part but the last, "last <id> <n>\n<piece>" for
// the last (n counts from 0). The pieces joined in order are the message's JSON text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace lintora::inline shell {

class MessageParts {
 public:
  // The whole message to handle now: a text that is not a part is whole as it is; a part is kept
  // (nullopt) until the last part of its message arrives, which gives the joined text. A part out of
  // order drops what was kept of its message (the whole text then fails as JSON and the call with it);
  // part 0 starts a message afresh.
  std::optional<std::string> add(std::string text);

  // Messages with parts kept and their last part not yet arrived.
  size_t open() const { return open_.size(); }

 private:
  struct Open {
    std::string text;
    long next = 0;
  };
  std::unordered_map<long long, Open> open_;
};

}  // namespace lintora::inline shell
