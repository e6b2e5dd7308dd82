/*
 * Joins long page messages that arrive as numbered parts. read_head parses a part's header line.
 * MessageParts::add keeps the pieces in open_ by id, with bytes_ counting everything kept. A
 * message that passes a limit moves through drop into dropped_, so its last part can carry the
 * reason back.
 */
#include "shell/message_parts.h"

#include <charconv>
#include <string_view>
#include <vector>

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
  // A header line longer than 48 bytes is not a part.
  if (nl == std::string_view::npos || nl > 48) return std::nullopt;
  const char* p = text.data() + 5;
  const char* end = text.data() + nl;
  // "part 12 3\n" gives id 12 and n 3. The id must be followed by one space, and n must end
  // exactly at the newline and not be negative.
  auto [after_id, e1] = std::from_chars(p, end, head.id);
  if (e1 != std::errc() || after_id == end || *after_id != ' ') return std::nullopt;
  auto [after_n, e2] = std::from_chars(after_id + 1, end, head.n);
  if (e2 != std::errc() || after_n != end || head.n < 0) return std::nullopt;
  head.body = nl + 1;
  return head;
}

}  // namespace

void MessageParts::drop(long long id, std::string reason) {
  if (auto it = open_.find(id); it != open_.end()) {
    bytes_ -= it->second.text.size();
    open_.erase(it);
  }
  if (dropped_.emplace(id, std::move(reason)).second) dropped_order_.push_back(id);
  // At most 4 × 64 = 256 dropped ids are remembered. A forgotten one's last part is then handled
  // as out of order.
  while (dropped_order_.size() > 4 * kMaxOpen) {
    dropped_.erase(dropped_order_.front());
    dropped_order_.pop_front();
  }
}

void MessageParts::expire(int64_t now_us) {
  std::vector<long long> late;
  for (const auto& [id, open] : open_) {
    if (now_us - open.started_us > kMaxSpanUs) late.push_back(id);
  }
  for (long long id : late) drop(id, "页面消息的各部分未在 30 秒内到齐，已丢弃");
}

std::optional<std::string> MessageParts::add(std::string text, int64_t now_us) {
  const auto head = read_head(text);
  if (!head) return text;
  // Part 0 clears any earlier state under the same id before limits are checked.
  if (head->n == 0) {
    if (auto it = open_.find(head->id); it != open_.end()) {
      bytes_ -= it->second.text.size();
      open_.erase(it);
    }
    dropped_.erase(head->id);  // the id is used afresh (a page loaded again numbers from 1)
  }
  expire(now_us);
  if (auto d = dropped_.find(head->id); d != dropped_.end()) {
    if (!head->last) return std::nullopt;
    std::string answer = std::string(kDroppedMessageMark) + d->second;
    dropped_.erase(d);
    std::erase(dropped_order_, head->id);
    return answer;
  }
  auto it = open_.find(head->id);
  // A part is in order when it is part 0 or the next number its open message expects.
  const bool in_order = head->n == 0 || (it != open_.end() && it->second.next == head->n);
  if (!in_order) {
    if (it != open_.end()) {
      bytes_ -= it->second.text.size();
      open_.erase(it);
    }
    // Not a message any more: the caller reads it as JSON, which fails.
    return head->last ? std::optional<std::string>(std::string()) : std::nullopt;
  }
  // "last 5 0\n{…}" is handed back at once without being stored.
  if (it == open_.end() && head->last) return text.substr(head->body);  // a message of one part
  const size_t piece = text.size() - head->body;
  if (it == open_.end()) {
    if (open_.size() >= kMaxOpen) {
      drop(head->id, "页面同时未完成的消息超过 64 条，已丢弃");
      return std::nullopt;
    }
    it = open_.emplace(head->id, Open{{}, 0, now_us}).first;
  }
  // The byte limit counts all open messages together. When this part is the last one, the reason
  // is answered at once.
  if (bytes_ + piece > kMaxBytes) {
    drop(head->id, "页面消息超过 256 MB，已丢弃");
    if (!head->last) return std::nullopt;
    std::string answer = std::string(kDroppedMessageMark) + dropped_[head->id];
    dropped_.erase(head->id);
    std::erase(dropped_order_, head->id);
    return answer;
  }
  it->second.text.append(text, head->body, std::string::npos);
  bytes_ += piece;
  it->second.next = head->n + 1;
  if (!head->last) return std::nullopt;
  std::string whole = std::move(it->second.text);
  bytes_ -= whole.size();
  open_.erase(it);
  return whole;
}

}  // namespace lintora::inline shell
