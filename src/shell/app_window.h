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

// The file:// address of the folder the page may play media from (see MediaFolder); before the
// page loads. Without it the page may play no file.
void set_media_folder_uri(const std::string& uri);

// The folder of the web process's extension (which takes large answers from the answer folder):
// beside the program in a build, under the library folder once installed; empty when neither has it.
std::string web_extension_folder();

// Has the web process load the extension in `extension_folder`, handing it `answer_folder`. Before
// the page loads.
void load_web_extension(WebKitWebContext* context, const std::string& extension_folder,
                        const std::string& answer_folder);

}  // namespace lintora::inline shell
