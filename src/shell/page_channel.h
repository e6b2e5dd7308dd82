// The platform layer of the bridge: how a page message arrives and how answers, events and drops
// reach the page. Everything crosses as JSON text that the page reads with JSON.parse; no value is
// ever written into a script. A port to another web view replaces this file and its .cpp only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lintora::inline shell {

// The pending answer to one page message. Main thread only; dropping it unanswered gives the page
// an empty answer, which its script turns into a failure.
class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~PageReply();
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  // Answers once: ok or failed, the value as JSON text, and (when the page asked for them) the
  // call's stage times as JSON text.
  void send(bool ok, std::string json_text, std::string timing_text = {});
  // Answers a large value with its head instead: the number of slices the page then asks for one
  // message at a time (each slice then answered with send), and the stage times as with send.
  void send_sliced(size_t slices, std::string timing_text = {});

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// Receives each page message: its text and its reply.
using PageMessage = std::function<void(std::string text, std::shared_ptr<PageReply> reply)>;

// Registers the message handler the page's script posts to. Main thread.
void listen_to_page(WebKitWebView* view, const char* handler_name, PageMessage on_message);

// Calls window.__KV_SHELL__[method] with the given arguments, each a JSON text. Main thread.
void push_to_page(WebKitWebView* view, const char* method, std::vector<std::string> json_texts);

}  // namespace lintora::shell
