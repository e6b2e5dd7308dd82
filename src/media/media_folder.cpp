// MediaFolder: mkdtemp, symlinks named by random tokens, a sweep of folders of ended runs.
#include "media/media_folder.h"

#include <dirent.h>
#include <glib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/os_error.h"

namespace lintora::inline media {

namespace {

// Folder names are kPrefix, the creating pid, '-' and mkdtemp's suffix; sweep_stale reads the pid
// back out of this shape.
constexpr std::string_view kPrefix = "lintora-media-";

// Names are collected first and unlinked after closedir, so the directory is not changed while
// readdir walks it. unlink removes the links, not their targets. rmdir runs even when opendir
// fails. Every failure here is ignored.
void remove_links(const std::string& folder) {
  if (DIR* dir = opendir(folder.c_str())) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) unlink((folder + "/" + name).c_str());
  }
  rmdir(folder.c_str());
}

void sweep_stale(const std::string& parent) {
  DIR* dir = opendir(parent.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    const std::string rest(name.substr(kPrefix.size()));
    char* end = nullptr;
    // strtol must read a positive number that ends exactly at '-', as in
    // lintora-media-4242-ab12Cd. Any other name is left alone.
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (pid <= 0 || end == rest.c_str() || *end != '-') continue;
    // Signal 0 only probes the pid. The folder is kept when the process exists, or when the probe
    // fails for any reason other than ESRCH, such as EPERM. Only folders of pids that no longer
    // exist go on.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = parent + "/" + std::string(name);
    struct stat st {};
    // lstat does not follow links, so only real directories owned by the current user are removed.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    stale.push_back(path);
  }
  closedir(dir);
  for (const std::string& path : stale) remove_links(path);
}

}  // namespace

// Keeps the extension only if, once lower-cased, it is in kKnown. "/x/Clip.MKV" gives ".mkv",
// while "/x/notes.txt" and "/x.d/file" both give "".
std::string media_extension_of(const std::string& path) {
  static const char* const kKnown[] = {"mp4", "m4v", "mkv", "webm", "mov", "mp3", "m4a", "aac",
                                       "wav", "flac", "opus", "ogg", "oga"};
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* known : kKnown) {
    if (ext == known) return "." + ext;
  }
  return {};
}

Result<std::unique_ptr<MediaFolder>> MediaFolder::open(const std::string& parent) {
  sweep_stale(parent);
  // mkdtemp replaces the six X's inside pattern's own buffer, so on success pattern holds the
  // created path.
  std::string pattern = parent + "/" + std::string(kPrefix) + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return fail(pattern + ": " + os_error_text(errno));
  chmod(pattern.c_str(), 0700);  // mkdtemp's mode already; said once more for clarity of intent
  // new is used directly because the constructor is private.
  return std::unique_ptr<MediaFolder>(new MediaFolder(pattern));
}

MediaFolder::~MediaFolder() = default;

// If g_filename_to_uri fails, the result is just "/".
std::string MediaFolder::folder_uri() const {
  gchar* uri = g_filename_to_uri(folder_.c_str(), nullptr, nullptr);
  std::string out = uri != nullptr ? uri : "";
  g_free(uri);
  return out + "/";
}

Result<std::string> MediaFolder::expose(const std::string& path) {
  if (path.empty() || path[0] != '/') return fail("不是绝对路径：" + path);
  // getrandom may return fewer bytes than asked, or be interrupted with EINTR, so the loop runs
  // until all 16 bytes arrive. These become 32 lower-case hex digits, followed by a known
  // extension or none.
  unsigned char random[16];
  size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("getrandom: " + os_error_text(errno));
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (unsigned char b : random) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  name += media_extension_of(path);
  const std::string link_path = folder_ + "/" + name;
  // The lock keeps discard from running while a link is being created.
  std::lock_guard lock(mutex_);
  // A name collision or a removed folder fails here. symlink does not check that the target
  // exists.
  if (symlink(path.c_str(), link_path.c_str()) != 0) return fail("无法打开媒体文件：" + os_error_text(errno));
  gchar* uri = g_filename_to_uri(link_path.c_str(), nullptr, nullptr);
  std::string out = uri != nullptr ? uri : "";
  g_free(uri);
  return out;
}

void MediaFolder::discard() {
  std::lock_guard lock(mutex_);
  remove_links(folder_);
}

}  // namespace lintora::inline media
