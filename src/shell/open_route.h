// Files handed to the running window ("Open with", the program's arguments, a second launch)
// reach the page on the window drag-and-drop channel as one "open" event.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace lintora::inline shell {

// Watches the view's page loads; opened files wait until the page has loaded.
void install_open_route(WebKitWebView* view);

// Sorts the files (subtitles, folders, script) and sends them to the page, now or once it has
// loaded. Files with no local path or of no known kind are named on standard error.
void open_files_in_page(WebKitWebView* view, GFile** files, int n_files);

}  // namespace lintora::inline shell
