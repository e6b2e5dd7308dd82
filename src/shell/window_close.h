// Closing the window: while the page holds work not yet exported, a close request goes to the page
// (event "close-requested") instead of closing; the page answers by closing through kv_close_window.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "core/close_guard.h"
#include "shell/bridge.h"

namespace lintora::inline shell {

// Connects the window's delete-event to guard and gives guard the way to close *window (a pointer
// the caller clears when the window is gone). Main thread.
void install_close_guard(GtkWidget** window, Bridge* bridge, const std::shared_ptr<CloseGuard>& guard);

}  // namespace lintora::shell
