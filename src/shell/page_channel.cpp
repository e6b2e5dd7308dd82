// WebKitGTK transport: messages through a script message handler with replies; answers go back as
// that reply holding the JSON text as a plain string (a large one as a head, its slices as the
// replies of the page's later requests), or, when the text is large and the page can take it, as
// the token of a file in the answer folder that the web process's extension reads; events and drops
// as arguments of a called function. A string travels to the page's process as a string, so a large
// answer is never turned into script source that the page's engine would have to compile.
#include "shell/page_channel.h"

#include <glib.h>

#include <optional>

namespace lintora::inline shell {

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context, std::shared_ptr<const AnswerDrop> drop)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))),
      drop_(std::move(drop)) {}

PageReply::~PageReply() {
  // An unanswered reply answers "undefined" once its last reference goes.
  webkit_script_message_reply_unref(reply_);
  g_object_unref(context_);
}

namespace {

GBytes* bytes_of(std::string text) {
  auto* owned = new std::string(std::move(text));
  return g_bytes_new_with_free_func(owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
                                    owned);
}

JSCValue* string_value(JSCContext* context, std::string text) {
  GBytes* bytes = bytes_of(std::move(text));
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

}  // namespace

void PageReply::send(bool ok, std::string json_text, std::string timing_text) {
  // [ok, text], [ok, text, timing] or, through the drop, [ok, null, timing or null, token]; when the
  // drop cannot take the text (a full disk) it goes as a message after all
  std::optional<std::string> token;
  if (can_take_ && json_text.size() >= kAnswerDropAbove) {
    auto put = drop_->put(json_text);
    if (put.ok()) token = std::move(*put);
  }
  GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
  g_ptr_array_add(items, jsc_value_new_boolean(context_, ok ? TRUE : FALSE));
  if (token) {
    std::string().swap(json_text);
    g_ptr_array_add(items, jsc_value_new_null(context_));
    g_ptr_array_add(items, timing_text.empty() ? jsc_value_new_null(context_) : string_value(context_, std::move(timing_text)));
    g_ptr_array_add(items, string_value(context_, std::move(*token)));
  } else {
    g_ptr_array_add(items, string_value(context_, std::move(json_text)));
    if (!timing_text.empty()) g_ptr_array_add(items, string_value(context_, std::move(timing_text)));
  }
  JSCValue* answer = jsc_value_new_array_from_garray(context_, items);
  g_ptr_array_unref(items);
  webkit_script_message_reply_return_value(reply_, answer);
  g_object_unref(answer);
}

void PageReply::send_sliced(size_t slices, std::string timing_text) {
  // [true, count] or [true, count, timing]
  GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
  g_ptr_array_add(items, jsc_value_new_boolean(context_, TRUE));
  g_ptr_array_add(items, jsc_value_new_number(context_, static_cast<double>(slices)));
  if (!timing_text.empty()) g_ptr_array_add(items, string_value(context_, std::move(timing_text)));
  JSCValue* answer = jsc_value_new_array_from_garray(context_, items);
  g_ptr_array_unref(items);
  webkit_script_message_reply_return_value(reply_, answer);
  g_object_unref(answer);
}

namespace {

struct Listener {
  std::shared_ptr<const AnswerDrop> drop;
  PageMessage handler;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  const auto& listener = *static_cast<Listener*>(data);
  // The page's script posts JSON text; anything else is read as the JSON it stands for.
  gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string message = text != nullptr ? text : "";
  g_free(text);
  listener.handler(std::move(message), std::make_shared<PageReply>(reply, jsc_value_get_context(value), listener.drop));
  return TRUE;
}

}  // namespace

void listen_to_page(WebKitWebView* view, const char* handler_name, std::shared_ptr<const AnswerDrop> drop,
                    PageMessage on_message_fn) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  auto* handler = new Listener{std::move(drop), std::move(on_message_fn)};
  g_object_set_data_full(G_OBJECT(manager), "kv-page-message", handler,
                         [](gpointer p) { delete static_cast<Listener*>(p); });
  const std::string signal = std::string("script-message-with-reply-received::") + handler_name;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), handler);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
}

void push_to_page(WebKitWebView* view, const char* method, std::vector<std::string> json_texts) {
  std::string params;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  for (size_t i = 0; i < json_texts.size(); ++i) {
    std::string name = "a";
    name += std::to_string(i);
    params += (i ? "," : "") + name;
    g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(json_texts[i].c_str()));
  }
  const std::string body = std::string("var s = window.__KV_SHELL__; if (s) s.") + method + "(" + params + ");";
  webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()),
                                                 g_variant_builder_end(&builder), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

}  // namespace lintora::shell
