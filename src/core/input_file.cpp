// Input files are checked before any byte is read: a FIFO would block, a device never ends.
#include "core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/os_error.h"

namespace lintora::inline core {

namespace {

constexpr const char* kNotRegular = "不是普通文件（管道、设备或套接字），无法读取";

Error too_large(uint64_t size, uint64_t max_bytes) {
  return fail("文件过大（" + megabytes_text(size) + "），超过 " + megabytes_text(max_bytes) + " 上限");
}

Status check_kind(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail(kNotRegular);
  return ok_status();
}

}  // namespace

std::string megabytes_text(uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char buf[48];
  if (bytes % (1024 * 1024) == 0) {
    std::snprintf(buf, sizeof buf, "%llu MB", static_cast<unsigned long long>(bytes / (1024 * 1024)));
  } else {
    std::snprintf(buf, sizeof buf, "%.1f MB", mb);
  }
  return buf;
}

namespace {

Result<std::string> read_capped(const std::string& path, uint64_t max_bytes, bool follow_links) {
  // stat first so that opening a device has no effect at all; fstat after opening closes the race
  struct stat st {};
  if ((follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return fail(os_error_text(errno));
  if (!follow_links && S_ISLNK(st.st_mode)) return fail(os_error_text(ELOOP));
  if (auto kind = check_kind(st); !kind.ok()) return std::move(kind).take_error();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW));
  if (fd < 0) return fail(os_error_text(errno));
  auto close_with = [fd](Error e) -> Result<std::string> {
    ::close(fd);
    return e;
  };
  if (::fstat(fd, &st) != 0) return close_with(fail(os_error_text(errno)));
  if (auto kind = check_kind(st); !kind.ok()) return close_with(std::move(kind).take_error());
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return close_with(too_large(st.st_size, max_bytes));

  // Read straight into the text, sized once for the whole file plus one byte that shows its end
  // in the same read; a file that grows meanwhile is read on in larger blocks.
  std::string data;
  size_t used = 0;
  size_t room = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : size_t{1} << 16;
  for (;;) {
    if (used == data.size()) {
      data.resize(used + room);
      room = data.size();
    }
    const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return close_with(fail(os_error_text(errno)));
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
    // a file that grows while it is read is still held to the cap
    if (used > max_bytes) return close_with(too_large(used, max_bytes));
  }
  data.resize(used);
  ::close(fd);
  return data;
}

}  // namespace

Result<std::string> read_input_file(const std::string& path, uint64_t max_bytes) {
  return read_capped(path, max_bytes, true);
}

Result<std::string> read_data_file(const std::string& path, uint64_t max_bytes) {
  return read_capped(path, max_bytes, false);
}

}  // namespace lintora::inline core
