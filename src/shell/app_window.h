// The main window: web context with persistent web storage, the page scheme, the web view.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace lintora::inline shell {

struct AppWindow {
  GtkWidget* window = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitWebView* view = nullptr;
};

// Builds the window and its web view. Web storage and caches live under data_folder;
// automation lets WebKitWebDriver drive this view. The page is not loaded yet.
AppWindow create_app_window(const std::string& data_folder, bool automation, bool release);

}  // namespace lintora::inline shell
