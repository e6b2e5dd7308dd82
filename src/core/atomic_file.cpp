// write_file_atomically: mkstemp beside the target, write, fsync, rename, fsync the folder.
#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "core/os_error.h"

namespace lintora::inline core {

namespace {

std::string parent_folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, std::string_view bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

namespace {

Status write_atomically(const std::string& target, std::string_view bytes, bool follow_link) {
  // A link stays a link: the file it points to is the one replaced.
  std::string path = target;
  struct stat link {};
  if (follow_link && ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      path = real;
      ::free(real);
    }
  }
  const std::string folder = parent_folder(path);
  // What a killed writer left here is swept now, since this folder is being written anyway.
  remove_stale_temp_files(folder, kStaleTempSeconds);
  // Hidden, and named after the target so a left-over file says what it was.
  std::string tmp = folder + "/." + base_name(path) + std::string(kTempFileMarker) + "XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  auto give_up = [&](int err) -> Status {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return fail(os_error_text(err));
  };
  struct stat old {};
  const int found = follow_link ? ::stat(path.c_str(), &old) : ::lstat(path.c_str(), &old);
  const mode_t mode = found == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return give_up(errno);
  if (!write_all(fd, bytes)) return give_up(errno);
  if (::fsync(fd) != 0) return give_up(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return give_up(errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return give_up(errno);
  // Makes the rename itself durable; the new file is complete either way, so no failure is reported.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok_status();
}

}  // namespace

Status write_file_atomically(const std::string& path, std::string_view bytes) {
  return write_atomically(path, bytes, true);
}

Status write_data_file_atomically(const std::string& path, std::string_view bytes) {
  return write_atomically(path, bytes, false);
}

size_t remove_stale_temp_files(const std::string& folder, long max_age_seconds) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const time_t now = ::time(nullptr);
  size_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] != '.' || name.find(kTempFileMarker) == std::string::npos) continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime < max_age_seconds) continue;  // perhaps another process is writing it now
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace lintora::inline core
