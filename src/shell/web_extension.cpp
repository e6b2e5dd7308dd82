// The window's extension to its web process: gives the page's bridge script __KV_TAKE__(token),
// which takes a large answer the window left in its answer folder (AnswerDrop) and returns its value,
// parsed from the file where it lies, so the text never crosses as a message; and
// __KV_PUT__(pieces), which writes long arguments (a string or a list of strings, joined) to a new
// file of the folder as UTF-8 and returns its token. The file holds the engine's own UTF-16 and is
// parsed in place, which needs the engine's C interface: each copy of megabytes into fresh memory
// costs more than the parse. The folder comes from the window when the web process starts. Only the
// main frame of the app's own page gets the functions, and they touch nothing but token-named files
// of that one folder.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <utility>

#include "shell/answer_drop.h"
#include "shell/shell_config.h"

namespace {

std::string* answer_folder = nullptr;

JSValueRef string_of(JSContextRef context, const std::string& utf8) {
  JSStringRef s = JSStringCreateWithUTF8CString(utf8.c_str());
  JSValueRef value = JSValueMakeString(context, s);
  JSStringRelease(s);
  return value;
}

JSValueRef fail(JSContextRef context, JSValueRef* exception, const std::string& text) {
  JSValueRef message = string_of(context, text);
  *exception = JSObjectMakeError(context, 1, &message, nullptr);
  return JSValueMakeUndefined(context);
}

// Appends the UTF-8 of a JS string value to the file; false when it is not a string or the write failed.
bool write_string(JSContextRef context, JSValueRef value, int fd, std::string& buffer) {
  if (!JSValueIsString(context, value)) return false;
  JSStringRef s = JSValueToStringCopy(context, value, nullptr);
  if (s == nullptr) return false;
  buffer.resize(JSStringGetMaximumUTF8CStringSize(s));
  const size_t n = JSStringGetUTF8CString(s, buffer.data(), buffer.size());
  JSStringRelease(s);
  return lintora::shell::write_answer_bytes(fd, buffer.data(), n > 0 ? n - 1 : 0);
}

JSValueRef put(JSContextRef context, JSObjectRef, JSObjectRef, size_t argc, const JSValueRef argv[],
               JSValueRef* exception) {
  if (argc < 1) return fail(context, exception, "no arguments to write");
  JSValueRef pieces = argv[0];
  auto token = lintora::shell::write_answer_file(*answer_folder, [&](int fd) {
    std::string buffer;
    if (JSValueIsString(context, pieces)) return write_string(context, pieces, fd, buffer);
    if (!JSValueIsArray(context, pieces)) return false;
    JSObjectRef list = JSValueToObject(context, pieces, nullptr);
    JSStringRef length_name = JSStringCreateWithUTF8CString("length");
    const double length = JSValueToNumber(context, JSObjectGetProperty(context, list, length_name, nullptr), nullptr);
    JSStringRelease(length_name);
    for (unsigned i = 0; i < length; ++i) {
      if (!write_string(context, JSObjectGetPropertyAtIndex(context, list, i, nullptr), fd, buffer)) return false;
    }
    return true;
  });
  if (!token.ok()) return fail(context, exception, "无法交给桌面程序：" + token.error());
  return string_of(context, *token);
}

JSValueRef take(JSContextRef context, JSObjectRef, JSObjectRef, size_t argc, const JSValueRef argv[],
                JSValueRef* exception) {
  std::string token;
  if (argc > 0 && JSValueIsString(context, argv[0])) {
    JSStringRef s = JSValueToStringCopy(context, argv[0], nullptr);
    token.resize(JSStringGetMaximumUTF8CStringSize(s));
    token.resize(JSStringGetUTF8CString(s, token.data(), token.size()) - 1);
    JSStringRelease(s);
  }
  auto taken = lintora::shell::take_file(*answer_folder, token);
  if (!taken.ok() || taken->bytes().size() % sizeof(JSChar) != 0) {
    return fail(context, exception, "无法读取桌面程序的回答：" + (taken.ok() ? "not UTF-16" : taken.error()));
  }
  const auto* units = reinterpret_cast<const JSChar*>(taken->bytes().data());
  const size_t length = taken->bytes().size() / sizeof(JSChar);
  // Parsed straight from the mapping where the engine can (its strings for the values are copies,
  // so the mapping may go right after); else from a copy.
  static const auto without_copy = reinterpret_cast<JSStringRef (*)(const JSChar*, size_t)>(
      dlsym(RTLD_DEFAULT, "JSStringCreateWithCharactersNoCopy"));
  JSStringRef text = without_copy != nullptr ? without_copy(units, length) : JSStringCreateWithCharacters(units, length);
  JSValueRef value = JSValueMakeFromJSONString(context, text);
  JSStringRelease(text);
  if (value == nullptr) return fail(context, exception, "桌面程序的回答不是 JSON");
  return value;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const char* uri = webkit_frame_get_uri(frame);
  // the app's own pages only (the window loads nothing else)
  static const std::string app_pages = std::string(lintora::shell::kScheme) + "://app/";
  if (uri == nullptr || g_str_has_prefix(uri, app_pages.c_str()) == FALSE) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  // deletable, so the bridge script can take them off the window once it holds them
  for (auto [text, fn] : {std::pair{"__KV_TAKE__", &take}, std::pair{"__KV_PUT__", &put}}) {
    JSStringRef name = JSStringCreateWithUTF8CString(text);
    JSObjectSetProperty(context, JSContextGetGlobalObject(context), name,
                        JSObjectMakeFunctionWithCallback(context, name, fn), kJSPropertyAttributeDontEnum, nullptr);
    JSStringRelease(name);
  }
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
