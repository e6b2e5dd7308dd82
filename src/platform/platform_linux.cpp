// Linux implementation of the platform calls (GLib/GIO, POSIX).
#include "platform/platform.h"

#include <gio/gio.h>
#include <pwd.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>

#include "core/os_error.h"

extern char** environ;

namespace lintora::inline platform {

Result<std::string> roaming_data_base() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty or relative value is invalid by the XDG rules and is ignored.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  std::string base;
  if (home != nullptr && home[0] == '/') {
    base = home;
  } else {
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
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return fail(text);
  }
  return ok_status();
}

Status spawn_detached(const std::string& path) {
  // posix_spawn, not g_spawn: GLib falls back to running a file the kernel cannot execute
  // through /bin/sh, which would read a signed installer's bytes as a shell script.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  int err = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return fail(os_error_text(err));
  // The child is not waited for; a SIGCHLD-ignoring reaper is not needed because the
  // program exits right after starting an installer.
  return ok_status();
}

}  // namespace lintora::inline platform
