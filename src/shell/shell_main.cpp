// lintora: the desktop program. One window with the page; every page call goes to the command table.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "align/prewarm.h"
#include "app/all_commands.h"
#include "core/command_table.h"
#include "media/media_folder.h"
#include "platform/data_folder.h"
#include "shell/answer_drop.h"
#include "shell/app_window.h"
#include "shell/bridge.h"
#include "shell/drawing_mode.h"
#include "shell/open_files.h"
#include "shell/open_route.h"
#include "shell/setup_step.h"
#include "shell/shell_config.h"
#include "shell/window_close.h"
#include "shell/window_drop.h"

namespace {

#ifdef NDEBUG
constexpr bool kRelease = true;
#else
constexpr bool kRelease = false;
#endif

// Under --automation every launch is its own program (the driver starts several); this opt-in
// keeps such a launch the one window that later launches hand their files to.
constexpr const char* kUniqueUnderAutomation = "LINTORA_UNIQUE_UNDER_AUTOMATION";
// For the start-up benchmark: print "load" at the page's load event and "ready" once it has bound.
constexpr const char* kPrintReady = "LINTORA_PRINT_READY";
// Large answers then travel as messages only (the path kept for web views without the extension).
constexpr const char* kNoWebExtension = "LINTORA_NO_WEB_EXTENSION";

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::printf("load\n");
  std::fflush(stdout);
}

void on_destroy(GtkWidget*, gpointer) { gtk_main_quit(); }

// A later launch of the program: its files, or a plain launch that brings the window forward.
void on_open(GApplication*, GFile** files, gint n_files, const gchar*, gpointer data) {
  auto* app = static_cast<lintora::shell::AppWindow*>(data);
  if (app->window == nullptr) return;
  lintora::shell::open_files_in_page(app->view, files, n_files);
  gtk_window_present(GTK_WINDOW(app->window));
}

void on_activate(GApplication*, gpointer data) {
  auto* app = static_cast<lintora::shell::AppWindow*>(data);
  if (app->window != nullptr) gtk_window_present(GTK_WINDOW(app->window));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lintora::shell;
  auto options = parse_launch_args(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.ok()) {
    std::fprintf(stderr, "%s\n", options.error().c_str());
    return 2;
  }
  const bool automation = options->automation;
  // Files as GIO names them (relative paths against this launch's folder, file:// URIs decoded),
  // so they mean the same in the window that receives them.
  char* cwd = g_get_current_dir();
  std::vector<GFile*> files;
  for (const std::string& arg : options->files) {
    const std::string path = local_path_of_arg(arg, cwd);
    if (path.empty()) {
      std::fprintf(stderr, "lintora: not a local file: %s\n", arg.c_str());
      continue;
    }
    files.push_back(g_file_new_for_path(path.c_str()));
  }
  g_free(cwd);

  // Before GTK and WebKit start: whether the view draws with GL. Not under automation: the
  // driver's screenshots never come back from a view that draws with the CPU.
  if (!automation) choose_drawing_mode();
  g_set_prgname("lintora");
  g_set_application_name(kWindowTitle);
  // One window per user session: a second launch hands its files to the first and ends.
  GApplicationFlags flags = G_APPLICATION_HANDLES_OPEN;
  if (automation && g_getenv(kUniqueUnderAutomation) == nullptr) {
    flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  }
  GApplication* gapp = g_application_new(lintora::kAppIdentifier, flags);
  GError* error = nullptr;
  // Without a session bus the program simply runs as its own instance.
  if (!g_application_register(gapp, nullptr, &error)) {
    std::fprintf(stderr, "lintora: %s\n", error->message);
    g_clear_error(&error);
  } else if (g_application_get_is_remote(gapp)) {
    if (files.empty()) {
      g_application_activate(gapp);
    } else {
      g_application_open(gapp, files.data(), static_cast<gint>(files.size()), "");
    }
    // The calls above are only queued on the bus connection.
    if (GDBusConnection* bus = g_application_get_dbus_connection(gapp)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    for (GFile* f : files) g_object_unref(f);
    g_object_unref(gapp);
    return 0;
  }

  // The set-up step runs beside GTK's own start: the data folder, which the web view's storage
  // needs, and the HTTP client with its TLS library, which only the bridge needs, so it is waited
  // for once the web view exists (creating it takes longer on a small machine). Both are there
  // before the page loads, so no page call comes before them.
  auto client_running = std::async(std::launch::async, make_http_client);
  auto folder_running = std::async(std::launch::async, prepare_data_folder);
  const bool display = gtk_init_check(nullptr, nullptr);
  auto folder = folder_running.get();
  if (!folder.ok()) {
    std::fprintf(stderr, "%s\n", folder.error().c_str());
    return 1;
  }
  if (!display) {
    std::fprintf(stderr, "lintora: cannot open the display\n");
    return 1;
  }

  // The page plays media through links in a private folder of the runtime folder, which the
  // page's policy names as its only media source.
  const char* runtime_dir = g_get_user_runtime_dir();
  g_mkdir_with_parents(runtime_dir, 0700);
  std::shared_ptr<lintora::media::MediaFolder> media_folder;
  if (auto opened_media = lintora::media::MediaFolder::open(runtime_dir); opened_media.ok()) {
    media_folder = std::move(*opened_media);
    set_media_folder_uri(media_folder->folder_uri());
  } else {
    std::fprintf(stderr, "lintora: %s\n", opened_media.error().c_str());
  }

  AppWindow app = create_app_window(*folder, automation, kRelease);
  auto http_client = client_running.get();
  if (!http_client.ok()) {
    std::fprintf(stderr, "%s\n", http_client.error().c_str());
    return 1;
  }
  // The bridge lives until the process ends.
  auto close_guard = std::make_shared<lintora::CloseGuard>();
  auto* bridge = new Bridge(GTK_WINDOW(app.window), app.view, lintora::build_command_table(),
                            {{"http", *http_client},  // looked up as kHttpServiceName
                             {lintora::kCloseGuardServiceName, close_guard},
                             {lintora::media::kMediaFolderServiceName, media_folder}});
  // Large answers reach the page through a private folder of the runtime folder, read by the web
  // process's extension; without the extension (or the folder) they travel as messages.
  std::shared_ptr<const AnswerDrop> answer_drop;
  const std::string extension_folder = g_getenv(kNoWebExtension) == nullptr ? web_extension_folder() : std::string();
  if (!extension_folder.empty()) {
    const char* runtime = g_get_user_runtime_dir();  // the cache folder when the session has none
    g_mkdir_with_parents(runtime, 0700);
    auto opened = AnswerDrop::open(runtime);
    if (opened.ok()) {
      answer_drop = std::move(*opened);
      load_web_extension(app.context, extension_folder, answer_drop->folder());
    } else {
      std::fprintf(stderr, "lintora: %s\n", opened.error().c_str());
    }
  }
  bridge->attach(answer_drop);
  // The alignment's character tables are built once the page has started, not on the first check,
  // and not while the web process starts beside us on a small machine: a check cannot come before
  // that, and one that comes while they are built waits for them. The thread starts inside the
  // event loop, once nothing can end the program with a return from main (whose static destructors
  // would pull the tables from under it): from there it ends with _exit.
  bridge->when_page_started([] { std::thread(lintora::prewarm_alignment_tables).detach(); });
  if (g_getenv(kPrintReady) != nullptr) {
    bridge->print_when_ready();
    g_signal_connect(app.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  }
  install_window_drop(app.view, bridge);
  install_open_route(app.view);
  g_signal_connect(app.window, "destroy", G_CALLBACK(on_destroy), nullptr);
  // Cleared when GTK finalizes the window (closing it destroys it).
  g_object_add_weak_pointer(G_OBJECT(app.window), reinterpret_cast<gpointer*>(&app.window));
  install_close_guard(&app.window, bridge, close_guard);
  g_signal_connect(gapp, "open", G_CALLBACK(on_open), &app);
  g_signal_connect(gapp, "activate", G_CALLBACK(on_activate), &app);
  if (!files.empty()) open_files_in_page(app.view, files.data(), static_cast<int>(files.size()));
  for (GFile* f : files) g_object_unref(f);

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
  if (answer_drop) answer_drop->discard();  // _exit runs no destructors
  if (media_folder) media_folder->discard();
  // Workers may still be inside a network call; they are not waited for.
  _exit(code);
}
