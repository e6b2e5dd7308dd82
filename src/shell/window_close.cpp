// The window's delete-event asks the close guard; a close the page must answer first is held.
#include "shell/window_close.h"

#include "shell/main_thread.h"

namespace lintora::inline shell {

namespace {

struct CloseHook {
  Bridge* bridge;
  std::shared_ptr<CloseGuard> guard;
};

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* hook = static_cast<CloseHook*>(data);
  bool ask = false;
  if (hook->guard->on_close_request(CloseGuard::Clock::now(), ask)) return FALSE;  // closes
  if (ask) hook->bridge->emit("close-requested", Json::object());
  return TRUE;
}

}  // namespace

void install_close_guard(GtkWidget** window, Bridge* bridge, const std::shared_ptr<CloseGuard>& guard) {
  // Lives as long as the window's handlers.
  auto* hook = new CloseHook{bridge, guard};
  g_signal_connect_data(*window, "delete-event", G_CALLBACK(on_delete_event), hook,
                        [](gpointer data, GClosure*) { delete static_cast<CloseHook*>(data); }, GConnectFlags{});
  guard->set_closer([window] {
    run_on_main([window] {
      // The guard is disarmed by now: the window's own close path runs (delete-event, then destroy).
      if (*window != nullptr) gtk_window_close(GTK_WINDOW(*window));
    });
  });
}

}  // namespace lintora::shell
