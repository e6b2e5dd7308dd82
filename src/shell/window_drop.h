// Window drag-and-drop of files, taken from GTK before the web view sees it.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/bridge.h"

namespace lintora::inline shell {

// Intercepts drags that carry a URI list on the view: the page gets "over", "leave" and "drop"
// with absolute paths, and the view never navigates to a dropped file. Other drags (text from
// inside the page) stay with the view.
void install_window_drop(WebKitWebView* view, Bridge* bridge);

}  // namespace lintora::inline shell
