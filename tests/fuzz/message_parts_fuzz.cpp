// libFuzzer target: the page's message parts under any sequence of posts. The input is cut at NUL
// bytes into posts; a post's first byte moves the clock (0-255 tenths of a second) and the rest is
// the text. Aborts when the window keeps more than its limits, or when a message sent whole in
// order within them does not come out as the text it was cut from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/message_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lintora;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  PageInbox<int> inbox;
  const auto in_order = [](std::string_view text) { return !text.empty() && text.front() == 'o'; };
  int64_t now = 0;
  int reply = 0;
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\0', at);
    if (end == std::string_view::npos) end = input.size();
    std::string_view post = input.substr(at, end - at);
    at = end + 1;
    if (post.empty()) continue;
    now += static_cast<unsigned char>(post.front()) * 100'000;
    inbox.add(std::string(post.substr(1)), ++reply, now, in_order);
    inbox.expire(now);
    if (inbox.open() > MessageParts::kMaxOpen) std::abort();
  }

  // A message cut into parts and sent in order comes out whole.
  MessageParts parts;
  const std::string message(input.substr(0, std::min<size_t>(input.size(), 4096)));
  const size_t step = 1 + (message.size() / 7);
  std::optional<std::string> whole;
  long n = 0;
  for (size_t from = 0; from < message.size() || n == 0; from += step) {
    const bool last = from + step >= message.size();
    whole = parts.add((last ? "last 99 " : "part 99 ") + std::to_string(n++) + "\n" + message.substr(from, step), 0);
    if (last) break;
  }
  if (!whole || *whole != message) std::abort();
  if (parts.open() != 0 || parts.bytes() != 0) std::abort();
  return 0;
}
