// Whole-file I/O with the system's error texts.
#include "core/os_error.h"

#include "core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/atomic_file.h"

namespace lintora::inline core {

std::string os_error_text(int err) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

// Pipes, devices and sockets are refused rather than read (they may block or never end).
Result<std::string> read_whole_file(const std::string& path) { return read_input_file(path); }

Status write_whole_file(const std::string& path, std::string_view bytes) {
  // Every whole-file write of the program goes through the one atomic path.
  return write_file_atomically(path, bytes);
}

std::string file_name_of(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace lintora::inline core
