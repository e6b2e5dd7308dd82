// lintora: the desktop program. One window with the page; every page call goes to the command table.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "shell/app_window.h"
#include "shell/bridge.h"
#include "shell/setup_step.h"
#include "shell/shell_config.h"
#include "shell/window_drop.h"

namespace {

#ifdef NDEBUG
constexpr bool kRelease = true;
#else
constexpr bool kRelease = false;
#endif

void on_destroy(GtkWidget*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  using namespace lintora::shell;
  // The only option: let WebKitWebDriver drive the window.
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) {
      automation = true;
    } else {
      std::fprintf(stderr, "lintora: unknown option %s\n", argv[i]);
      return 2;
    }
  }

  auto setup = run_setup_step();
  if (!setup.ok()) {
    std::fprintf(stderr, "%s\n", setup.error().c_str());
    return 1;
  }

  g_set_prgname("lintora");
  g_set_application_name(kWindowTitle);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "lintora: cannot open the display\n");
    return 1;
  }

  AppWindow app = create_app_window(setup->data_folder, automation, kRelease);
  // The bridge lives until the process ends.
  auto* bridge = new Bridge(GTK_WINDOW(app.window), app.view, lintora::build_command_table(),
                            {{"http", setup->http_client}});  // looked up as kHttpServiceName
  bridge->attach();
  install_window_drop(app.view, bridge);
  g_signal_connect(app.window, "destroy", G_CALLBACK(on_destroy), nullptr);
  // Cleared when GTK finalizes the window (closing it destroys it).
  g_object_add_weak_pointer(G_OBJECT(app.window), reinterpret_cast<gpointer*>(&app.window));

  // Under automation the page loads when the driver's session takes the view.
  if (!automation) webkit_web_view_load_uri(app.view, kStartUri);
  gtk_widget_show_all(app.window);
  gtk_window_present(GTK_WINDOW(app.window));
  gtk_main();

  const int code = bridge->exit_code().value_or(0);
  // Closing the view and the context lets WebKit write web storage to disk before we go.
  if (app.window != nullptr) gtk_widget_destroy(app.window);
  g_object_unref(app.context);
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  std::fflush(nullptr);
  // Workers may still be inside a network call; they are not waited for.
  _exit(code);
}
