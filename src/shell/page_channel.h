// The platform layer of the bridge: how a page message arrives and how answers, events and drops
// reach the page. Everything crosses as JSON text that the page reads with JSON.parse; no value is
// ever written into a script. Large texts take the answer folder instead, read and written in the
// page's process by the web view's extension (web_extension.cpp, loaded by app_window.cpp). A port
// to another web view replaces these files only (WebView2 hands such texts over as shared buffers).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/answer_drop.h"

namespace lintora::inline shell {

// The pending answer to one page message. Main thread only; dropping it unanswered gives the page
// an empty answer, which its script turns into a failure.
class PageReply {
 public:
  // drop: where large answers wait for the page's process to take them (null: none).
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context, std::shared_ptr<const AnswerDrop> drop);
  ~PageReply();
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  // The page's message said it can take an answer from the drop: a large one then goes that way.
  void allow_take() { can_take_ = drop_ != nullptr; }
  bool can_take() const { return can_take_; }

  // Answers once: ok or failed, the value as JSON text, and (when the page asked for them) the
  // call's stage times as JSON text. A large text goes through the drop when the page can take it:
  // the answer then holds its token instead ([ok, null, timing or null, token]).
  void send(bool ok, std::string json_text, std::string timing_text = {});
  // Answers a large value with its head instead: the number of slices the page then asks for one
  // message at a time (each slice then answered with send), and the stage times as with send.
  void send_sliced(size_t slices, std::string timing_text = {});

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::shared_ptr<const AnswerDrop> drop_;
  bool can_take_ = false;
};

// Receives each page message: its text and its reply.
using PageMessage = std::function<void(std::string text, std::shared_ptr<PageReply> reply)>;

// Registers the message handler the page's script posts to; replies may use `drop`. Main thread.
void listen_to_page(WebKitWebView* view, const char* handler_name, std::shared_ptr<const AnswerDrop> drop,
                    PageMessage on_message);

// Calls window.__KV_SHELL__[method] with the given arguments, each a JSON text. Main thread.
void push_to_page(WebKitWebView* view, const char* method, std::vector<std::string> json_texts);

}  // namespace lintora::shell
