// A long page message arrives in parts, each its own post, so that no single post holds the page's
// thread for long: "part <id> <n>\n<piece>" for every part but the last, "last <id> <n>\n<piece>" for
// the last (n counts from 0). The pieces joined in order are the message's JSON text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lintora::inline shell {

// The text handed on in place of a message dropped for going past a limit; the caller of that
// message is answered with the message that follows the marker.
inline constexpr std::string_view kDroppedMessageMark = "\x01dropped\n";

class MessageParts {
 public:
  // Limits on what the page may keep open: messages at once, bytes kept in all of them, and time
  // from a message's first part to its last. A message past one is dropped, its later parts are
  // ignored, and its last part gives kDroppedMessageMark and the reason, so its caller hears why.
  static constexpr size_t kMaxOpen = 64;
  static constexpr size_t kMaxBytes = size_t{256} << 20;
  static constexpr int64_t kMaxSpanUs = 30'000'000;

  // The whole message to handle now: a text that is not a part is whole as it is; a part is kept
  // (nullopt) until the last part of its message arrives, which gives the joined text. A part out of
  // order drops what was kept of its message (the whole text then fails as JSON and the call with it);
  // part 0 starts a message afresh.
  std::optional<std::string> add(std::string text, int64_t now_us = 0);

  // Drops the messages whose first part came more than kMaxSpanUs before now.
  void expire(int64_t now_us);

  // Messages with parts kept and their last part not yet arrived.
  size_t open() const { return open_.size(); }
  // Bytes kept in them.
  size_t bytes() const { return bytes_; }
  // Forgets every message still open (a page that went away in the middle of one).
  void clear() {
    open_.clear();
    bytes_ = 0;
  }

 private:
  struct Open {
    std::string text;
    long next = 0;
    int64_t started_us = 0;
  };
  void drop(long long id, std::string reason);

  std::unordered_map<long long, Open> open_;
  size_t bytes_ = 0;
  // Dropped messages whose last part has not come yet, with the reason; the oldest are forgotten.
  std::unordered_map<long long, std::string> dropped_;
  std::deque<long long> dropped_order_;
};

// Whether a page text is one part of a long message.
inline bool is_message_part(std::string_view text) { return text.starts_with("part ") || text.starts_with("last "); }

// The page's messages as they are to be handled, each with its reply. A whole message that must run
// in call order waits while a message sent before it is still arriving in parts, and goes right
// after it; quick calls go at once. Waiting messages are also let go once the open messages have had
// no part for kStalledPartsUs (a page that went away in the middle of one). Main thread only.
template <typename Reply>
class PageInbox {
 public:
  using Item = std::pair<std::string, Reply>;
  static constexpr int64_t kStalledPartsUs = 10'000'000;

  // The messages to handle now, in order. `in_order(text)` tells whether a whole message must keep
  // its place behind the messages before it.
  template <typename InOrder>
  std::vector<Item> add(std::string text, Reply reply, int64_t now_us, InOrder in_order) {
    std::vector<Item> out;
    const bool part = is_message_part(text);
    if (part) last_part_us_ = now_us;
    auto whole = parts_.add(std::move(text), now_us);
    if (!whole) return out;
    if (!part && parts_.open() > 0 && in_order(*whole)) {
      waiting_.emplace_back(std::move(*whole), std::move(reply));
      return out;
    }
    out.emplace_back(std::move(*whole), std::move(reply));
    release(out);
    return out;
  }

  // The waiting messages let go when the open ones have stalled; call now and then while open().
  std::vector<Item> expire(int64_t now_us) {
    std::vector<Item> out;
    parts_.expire(now_us);
    if (parts_.open() > 0 && now_us - last_part_us_ >= kStalledPartsUs) parts_.clear();
    release(out);
    return out;
  }

  size_t open() const { return parts_.open(); }

 private:
  void release(std::vector<Item>& out) {
    while (parts_.open() == 0 && !waiting_.empty()) {
      out.push_back(std::move(waiting_.front()));
      waiting_.pop_front();
    }
  }

  MessageParts parts_;
  std::deque<Item> waiting_;
  int64_t last_part_us_ = 0;
};

}  // namespace lintora::inline shell
