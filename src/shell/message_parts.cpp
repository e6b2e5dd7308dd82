#include "shell/message_parts.h"

#include <charconv>
#include <string_view>

namespace lintora::inline shell {

namespace {

struct PartHead {
  bool last = false;
  long long id = 0;
  long n = 0;
  size_t body = 0;  // where the piece starts
};

// "part <id> <n>\n" or "last <id> <n>\n" at the start of text.
std::optional<PartHead> read_head(std::string_view text) {
  PartHead head;
  if (text.starts_with("part ")) head.last = false;
  else if (text.starts_with("last ")) head.last = true;
  else return std::nullopt;
  const size_t nl = text.find('\n');
  if (nl == std::string_view::npos || nl > 48) return std::nullopt;
  const char* p = text.data() + 5;
  const char* end = text.data() + nl;
  auto [after_id, e1] = std::from_chars(p, end, head.id);
  if (e1 != std::errc() || after_id == end || *after_id != ' ') return std::nullopt;
  auto [after_n, e2] = std::from_chars(after_id + 1, end, head.n);
  if (e2 != std::errc() || after_n != end || head.n < 0) return std::nullopt;
  head.body = nl + 1;
  return head;
}

}  // namespace

std::optional<std::string> MessageParts::add(std::string text) {
  const auto head = read_head(text);
  if (!head) return text;
  if (head->n == 0) open_.erase(head->id);
  auto it = open_.find(head->id);
  const bool in_order = head->n == 0 || (it != open_.end() && it->second.next == head->n);
  if (!in_order) {
    if (it != open_.end()) open_.erase(it);
    // Not a message any more: the caller reads it as JSON, which fails.
    return head->last ? std::optional<std::string>(std::string()) : std::nullopt;
  }
  if (it == open_.end()) it = open_.emplace(head->id, Open{}).first;
  it->second.text.append(text, head->body, std::string::npos);
  it->second.next = head->n + 1;
  if (!head->last) return std::nullopt;
  std::string whole = std::move(it->second.text);
  open_.erase(it);
  return whole;
}

}  // namespace lintora::inline shell
