// AnswerDrop and take_answer: a private folder, files named by random tokens, read once.
#include "shell/answer_drop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lintora::inline shell {

namespace {

constexpr std::string_view kFolderPrefix = "lintora-answers-";

std::string os_message(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// Removes a folder of ours and the files in it (the folder holds files only).
void remove_folder(const std::string& folder) {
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

// Folders left by earlier runs that ended without cleaning up (a crash, a kill): their process is
// gone. Only folders owned by this user are touched.
void sweep_stale(const std::string& parent) {
  DIR* dir = opendir(parent.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) continue;
    const std::string rest(name.substr(kFolderPrefix.size()));
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (pid <= 0 || end == rest.c_str() || *end != '-') continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = parent + "/" + std::string(name);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    stale.push_back(path);
  }
  closedir(dir);
  for (const std::string& path : stale) remove_folder(path);
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<AnswerDrop>> AnswerDrop::open(const std::string& parent) {
  if (parent.empty()) return fail("no folder for the answers");
  sweep_stale(parent);
  std::string pattern = parent + "/" + std::string(kFolderPrefix) + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return fail(os_message(pattern.c_str(), errno));
  return std::unique_ptr<AnswerDrop>(new AnswerDrop(std::move(pattern)));
}

void AnswerDrop::discard() const { remove_folder(folder_); }

Result<std::string> AnswerDrop::put(std::string_view text) const {
  unsigned char random[16];
  size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_message("getrandom", errno));
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : random) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  const std::string path = folder_ + "/" + token;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(os_message(path.c_str(), errno));
  const bool written = write_all(fd, text);
  const int err = errno;
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    return fail(os_message(path.c_str(), written ? errno : err));
  }
  return token;
}

bool is_answer_token(std::string_view token) {
  if (token.size() != 32) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Result<std::string> take_answer(const std::string& folder, std::string_view token) {
  if (!is_answer_token(token)) return fail("not an answer token");
  const std::string path = folder + "/" + std::string(token);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(os_message(path.c_str(), errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail(path + ": not a regular file");
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  const int err = errno;
  close(fd);
  unlink(path.c_str());
  if (got != text.size()) return fail(os_message(path.c_str(), err));
  return text;
}

}  // namespace lintora::inline shell
