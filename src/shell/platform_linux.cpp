// Linux implementation of the platform calls (GLib/GIO, POSIX).
#include "platform.h"

#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace lintora::platform {

// Picks the per-user data base: XDG_DATA_HOME when it is absolute, otherwise the home folder plus
// "/.local/share", e.g. HOME=/home/u gives /home/u/.local/share.
Result<std::string> roaming_data_base() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty or relative value is invalid by the XDG rules and is ignored.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  std::string base;
  if (home != nullptr && home[0] == '/') {
    base = home;
  } else {
    // Used when HOME is unset or relative; a user with no password entry, or with a relative home,
    // fails.
    const passwd* pw = getpwuid(getuid());
    if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/') {
      return fail("the home folder of the current user is unknown");
    }
    base = pw->pw_dir;
  }
  return base + "/.local/share";
}

Status open_uri(const std::string& uri) {
  GError* error = nullptr;
  // GLib starts the default handler for the address, and its error message becomes the failure
  // text.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return fail(text);
  }
  return ok_status();
}

Status spawn_detached(const std::string& path) {
  GError* error = nullptr;
  gchar* argv[] = {const_cast<gchar*>(path.c_str()), nullptr};
  GPid pid = 0;
  // The program gets only its own path as argument and inherits this process's working folder and
  // environment.
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &pid, &error)) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return fail(text);
  }
  // The child is never waited for; its pid is released right away.
  g_spawn_close_pid(pid);
  return ok_status();
}

}  // namespace lintora::platform
