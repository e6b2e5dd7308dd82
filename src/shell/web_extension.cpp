// The window's extension to its web process: gives the page's bridge script __KV_TAKE__(token),
// which reads a large answer the window left in its answer folder (AnswerDrop) and returns its text
// as a string, so the text never crosses as a message. The folder comes from the window when the
// web process starts. Only the main frame of the app's own page gets the function, and it reads
// nothing but token-named files of that one folder.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "shell/answer_drop.h"
#include "shell/shell_config.h"

namespace {

std::string* answer_folder = nullptr;

// A JSC string of UTF-8 text, taking the text over without a further copy.
JSCValue* string_value(JSCContext* context, std::string text) {
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

JSCValue* take(const char* token) {
  JSCContext* context = jsc_context_get_current();
  auto text = lintora::shell::take_answer(*answer_folder, token != nullptr ? token : "");
  if (!text.ok()) {
    jsc_context_throw(context, ("无法读取桌面程序的回答：" + text.error()).c_str());
    return nullptr;
  }
  return string_value(context, std::move(*text));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const char* uri = webkit_frame_get_uri(frame);
  // the app's own pages only (the window loads nothing else)
  static const std::string app_pages = std::string(lintora::shell::kScheme) + "://app/";
  if (uri == nullptr || g_str_has_prefix(uri, app_pages.c_str()) == FALSE) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* global = jsc_context_get_global_object(context);
  JSCValue* fn = jsc_value_new_function(context, "__KV_TAKE__", G_CALLBACK(take), nullptr, nullptr, JSC_TYPE_VALUE, 1,
                                        G_TYPE_STRING);
  // configurable, so the bridge script can take it off the window once it holds it
  jsc_value_object_define_property_data(global, "__KV_TAKE__", JSC_VALUE_PROPERTY_CONFIGURABLE, fn);
  g_object_unref(fn);
  g_object_unref(global);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                                const GVariant* data) {
  auto* variant = const_cast<GVariant*>(data);
  if (variant == nullptr || !g_variant_is_of_type(variant, G_VARIANT_TYPE_STRING)) return;
  answer_folder = new std::string(g_variant_get_string(variant, nullptr));
  if (answer_folder->empty()) return;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
