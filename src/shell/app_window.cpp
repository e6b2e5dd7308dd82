// Window, web context, page scheme, navigation policy and automation hook-up.
#include "shell/app_window.h"

#include <libsoup/soup.h>

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "platform/data_folder.h"
#include "shell/bridge_script.h"
#include "shell/font_stacks.h"
#include "shell/page_assets.h"
#include "shell/shell_config.h"

namespace lintora::inline shell {

namespace {

// The style sheet's font stacks (custom properties holding font-family lists).
constexpr std::array<std::string_view, 2> kFontStackProperties = {"--font", "--mono"};

// A style sheet as served: its font stacks without the families this machine lacks, worked out
// once and kept for the process (the fonts do not change under a running page). Main thread only.
std::string_view served_style_sheet(const PageAsset& asset) {
  static std::map<std::string_view, std::string> served;
  static std::map<std::string, bool> available;
  auto it = served.find(asset.path);
  if (it == served.end()) {
    const FamilyAvailable lookup = [](const std::string& family) {
      auto found = available.find(family);
      if (found == available.end()) found = available.emplace(family, fontconfig_family_available(family)).first;
      return found->second;
    };
    it = served.emplace(asset.path, trim_font_stacks(asset.data, kFontStackProperties, lookup)).first;
  }
  return it->second;
}

// The page's style sheet is worked out while the web process starts (a few milliseconds of font
// lookups), not when the page asks for it; any other sheet still is on its request.
gboolean prepare_style_sheet(gpointer) {
  if (const PageAsset* sheet = find_page_asset("/page.css")) served_style_sheet(*sheet);
  return G_SOURCE_REMOVE;
}

// The policy sent with every page file (set before the page loads; main thread only).
std::string& served_policy() {
  static std::string policy = kContentSecurityPolicy;
  return policy;
}

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string path = asset_path_of_uri(uri != nullptr ? uri : "");
  const PageAsset* asset = path.empty() ? nullptr : find_page_asset(path);
  if (asset == nullptr) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string_view data = asset->mime == "text/css" ? served_style_sheet(*asset) : asset->data;
  GInputStream* stream = g_memory_input_stream_new_from_data(data.data(), static_cast<gssize>(data.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(data.size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  const std::string mime(asset->mime);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", (mime.rfind("text/", 0) == 0 ? mime + "; charset=utf-8" : mime).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", served_policy().c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The view shows the app's own pages only; links leave through kv_open_url.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && is_app_uri(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;  // no context menu in release builds
}

// Under automation the page is loaded once the driver owns the view: a page loaded before the
// session attaches keeps its module scripts waiting for the inspector.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) {
  WebKitWebView* web_view = WEBKIT_WEB_VIEW(view);
  if (webkit_web_view_get_uri(web_view) == nullptr) webkit_web_view_load_uri(web_view, kStartUri);
  return web_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "lintora");
  webkit_application_info_set_version(info, 0, 9, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

void on_view_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer window) {
  const gchar* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title != nullptr && title[0] != '\0' ? title : kWindowTitle);
}

void on_initialize_web_extensions(WebKitWebContext* context, gpointer data) {
  const auto* folders = static_cast<const std::pair<std::string, std::string>*>(data);
  webkit_web_context_set_web_extensions_directory(context, folders->first.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(folders->second.c_str()));
}

}  // namespace

void set_media_folder_uri(const std::string& uri) { served_policy() = page_security_policy(uri); }

std::string web_extension_folder() {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe == nullptr) return {};
  gchar* bin = g_path_get_dirname(exe);
  g_free(exe);
  std::string found;
#ifdef LINTORA_WEB_EXTENSION_FROM_BIN
  for (const char* relative : {"web-extensions", LINTORA_WEB_EXTENSION_FROM_BIN}) {
#else
  for (const char* relative : {"web-extensions"}) {
#endif
    gchar* folder = g_build_filename(bin, relative, nullptr);
    gchar* module = g_build_filename(folder, "liblintora-web-extension.so", nullptr);
    const bool there = g_file_test(module, G_FILE_TEST_IS_REGULAR);
    if (there) found = folder;
    g_free(module);
    g_free(folder);
    if (there) break;
  }
  g_free(bin);
  return found;
}

void load_web_extension(WebKitWebContext* context, const std::string& extension_folder,
                        const std::string& answer_folder) {
  auto* folders = new std::pair<std::string, std::string>(extension_folder, answer_folder);
  g_signal_connect_data(context, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions), folders,
                        [](gpointer p, GClosure*) { delete static_cast<std::pair<std::string, std::string>*>(p); },
                        GConnectFlags{});
}

AppWindow create_app_window(const std::string& data_folder, bool automation, bool release) {
  AppWindow app;
  const std::string web_root = data_folder + "/webview";
  WebKitWebsiteDataManager* data_manager =
      webkit_website_data_manager_new("base-data-directory", (web_root + "/data").c_str(), "base-cache-directory",
                                      (web_root + "/cache").c_str(), nullptr);
  app.context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  // A memory cache (which the document viewer model has not) lets the page's script, requested
  // early by the parser's look-ahead, be used from there instead of being served a second time.
  webkit_web_context_set_cache_model(app.context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  webkit_web_context_register_uri_scheme(app.context, kScheme, serve_page, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(app.context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  // A local scheme may load file:// addresses at all; which ones the policy decides (media-src:
  // the private media folder only; everything else stays 'self').
  webkit_security_manager_register_uri_scheme_as_local(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script = bridge_script(release);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", release ? FALSE : TRUE, "javascript-can-open-windows-automatically", FALSE,
      "enable-html5-local-storage", TRUE, "allow-file-access-from-file-urls", FALSE,
      "allow-universal-access-from-file-urls", FALSE, "enable-back-forward-navigation-gestures", FALSE,
      "default-charset", "utf-8", nullptr);

  // The line player starts playing after its seek has landed, not inside the key press that asked
  // for it: the page is the program's own, so its plays need no gesture of their own.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.context, "user-content-manager",
                                          content, "settings", settings, "website-policies", policies,
                                          "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(policies);
  g_object_unref(content);
  g_object_unref(settings);
  g_signal_connect(app.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  if (release) g_signal_connect(app.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);

  app.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(app.window);
  gtk_window_set_title(window, kWindowTitle);
  gtk_window_set_default_size(window, kWindowWidth, kWindowHeight);
  GdkGeometry hints{};
  hints.min_width = kWindowMinWidth;
  hints.min_height = kWindowMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_decorated(window, TRUE);
  gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));
  g_signal_connect(app.view, "close", G_CALLBACK(on_view_close), app.window);
  // The page names the files it works on in its title; the window shows it (the program's name alone
  // while the page has none).
  g_signal_connect(app.view, "notify::title", G_CALLBACK(on_title_changed), app.window);

  g_idle_add_full(G_PRIORITY_LOW, prepare_style_sheet, nullptr, nullptr);

  if (automation) {
    webkit_web_context_set_automation_allowed(app.context, TRUE);
    g_signal_connect(app.context, "automation-started", G_CALLBACK(on_automation_started), app.view);
  }
  return app;
}

}  // namespace lintora::inline shell
