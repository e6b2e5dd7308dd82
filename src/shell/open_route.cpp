// Opened files to the page: local paths, folder test, sorting, and the wait for the page load.
#include "shell/open_route.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/json.h"
#include "shell/open_files.h"
#include "shell/page_channel.h"

namespace lintora::inline shell {

namespace {

struct OpenRoute {
  bool loaded = false;                // the page has finished loading and has the shell's script
  std::vector<std::string> pending;   // drop payloads (JSON texts) to hand over once it has
};

OpenRoute* route_of(WebKitWebView* view) {
  return static_cast<OpenRoute*>(g_object_get_data(G_OBJECT(view), "kv-open-route"));
}

void hand_over(WebKitWebView* view, const std::string& payload) { push_to_page(view, "__dragDrop", {payload}); }

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* route = static_cast<OpenRoute*>(data);
  if (event == WEBKIT_LOAD_STARTED) route->loaded = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  route->loaded = true;
  std::vector<std::string> payloads;
  payloads.swap(route->pending);
  for (const std::string& p : payloads) hand_over(view, p);
}

}  // namespace

void install_open_route(WebKitWebView* view) {
  auto* route = new OpenRoute;
  g_object_set_data_full(G_OBJECT(view), "kv-open-route", route, [](gpointer p) { delete static_cast<OpenRoute*>(p); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), route);
}

void open_files_in_page(WebKitWebView* view, GFile** files, int n_files) {
  std::vector<OpenedEntry> entries;
  for (int i = 0; i < n_files; ++i) {
    char* path = g_file_get_path(files[i]);
    if (path == nullptr) {
      char* uri = g_file_get_uri(files[i]);
      std::fprintf(stderr, "lintora: not a local file: %s\n", uri);
      g_free(uri);
      continue;
    }
    entries.push_back({path, g_file_test(path, G_FILE_TEST_IS_DIR) != FALSE});
    g_free(path);
  }
  const OpenedFiles sorted = classify_opened(entries);
  for (const std::string& p : sorted.ignored) {
    std::fprintf(stderr, "lintora: not a subtitle, folder or script file: %s\n", p.c_str());
  }
  if (sorted.subtitles.empty() && sorted.folders.empty() && !sorted.script) return;
  // The page's bridge keeps an "open" event until the page has registered its handlers.
  const std::string payload = dump_json(opened_payload(sorted));
  OpenRoute* route = route_of(view);
  if (route != nullptr && !route->loaded) {
    route->pending.push_back(payload);
  } else {
    hand_over(view, payload);
  }
}

}  // namespace lintora::inline shell
