// AnswerDrop and take_answer: a private folder, files named by random tokens, read once.
#include "shell/answer_drop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "encoding/utf8_step.h"

namespace lintora::inline shell {

namespace {

using encoding::Utf8Step;
using encoding::utf8_step;

constexpr std::string_view kFolderPrefix = "lintora-answers-";

std::string os_message(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// Removes a folder of ours and the files in it (the folder holds files only).
void remove_folder(const std::string& folder) {
  // Names are gathered before any unlink, so the directory does not change while readdir walks it.
  // Failures of unlink and rmdir are not reported.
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
    // Only names made of the prefix, a positive number and a dash go on. The number is the pid
    // that open wrote into the folder name.
    if (pid <= 0 || end == rest.c_str() || *end != '-') continue;
    // kill with signal 0 only probes. The folder stays unless the probe fails with ESRCH, so a
    // live process, or one this user may not signal, keeps its folder.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = parent + "/" + std::string(name);
    struct stat st {};
    // lstat does not follow links, so a symlink with a matching name is not a directory here and
    // is skipped, as is anything owned by another user.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    stale.push_back(path);
  }
  closedir(dir);
  for (const std::string& path : stale) remove_folder(path);
}

}  // namespace

bool write_answer_bytes(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  // write may take fewer bytes than asked, so the loop resumes where it stopped and retries on
  // EINTR.
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

// UTF-8 to UTF-16 a block at a time, each block written as it fills.
bool write_utf16(int fd, std::string_view text) {
  constexpr size_t kBlock = 1 << 16;
  // Two spare slots: a surrogate pair started when k is kBlock - 1 ends at kBlock + 1.
  std::vector<char16_t> block(kBlock + 2);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t k = 0;
    while (i < n && k < kBlock) {
      const unsigned char b = p[i];
      if (b < 0x80) {
        block[k++] = b;
        ++i;
        continue;
      }
      const Utf8Step step = utf8_step(p, i, n);
      if (!step.ok) {
        // Each invalid sequence becomes one U+FFFD, and the walk skips the bytes that utf8_step
        // reports.
        block[k++] = 0xFFFD;
        i += step.length;
        continue;
      }
      // The lead byte's mask keeps its payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
      // four. Each continuation byte then adds six bits.
      char32_t cp = b & (0xFF >> (step.length + 1));
      for (size_t j = 1; j < step.length; ++j) cp = (cp << 6) | (p[i + j] & 0x3F);
      i += step.length;
      // For U+1F600, cp - 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200
      // = 0xDE00.
      if (cp >= 0x10000) {
        block[k++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        block[k++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        block[k++] = static_cast<char16_t>(cp);
      }
    }
    if (!write_answer_bytes(fd, block.data(), k * sizeof(char16_t))) return false;
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<AnswerDrop>> AnswerDrop::open(const std::string& parent) {
  if (parent.empty()) return fail("no folder for the answers");
  sweep_stale(parent);
  // The pid in the name lets a later run's sweep_stale tell whether this folder's process is still
  // alive. mkdtemp replaces the six X's in place and creates the folder with owner-only access.
  std::string pattern = parent + "/" + std::string(kFolderPrefix) + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return fail(os_message(pattern.c_str(), errno));
  return std::unique_ptr<AnswerDrop>(new AnswerDrop(std::move(pattern)));
}

void AnswerDrop::discard() const { remove_folder(folder_); }

Result<std::string> AnswerDrop::put(std::string_view text) const {
  return write_answer_file(folder_, [text](int fd) { return write_utf16(fd, text); });
}

Result<std::string> write_answer_file(const std::string& folder, const std::function<bool(int fd)>& fill) {
  unsigned char random[16];
  size_t got = 0;
  // getrandom can return fewer bytes than asked, so it is called until all 16 are filled.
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
  const std::string path = folder + "/" + token;
  // O_EXCL makes creation fail rather than reuse an existing file, and mode 0600 limits access to
  // this user.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(os_message(path.c_str(), errno));
  const bool written = fill(fd);
  // errno is saved right after fill so that close cannot overwrite the cause of a failed write. On
  // either failure the partial file is removed.
  const int err = errno;
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    return fail(os_message(path.c_str(), written ? errno : err));
  }
  return token;
}

bool is_answer_token(std::string_view token) {
  // Accepts only 32 lowercase hex digits, the form write_answer_file makes from 16 random bytes.
  // No slash or dot passes, so a token can name only a file directly in the folder.
  if (token.size() != 32) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

TakenFile::~TakenFile() {
  if (data_ != nullptr) munmap(data_, size_);
}

Result<TakenFile> take_file(const std::string& folder, std::string_view token) {
  if (!is_answer_token(token)) return fail("not an answer token");
  const std::string path = folder + "/" + std::string(token);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(os_message(path.c_str(), errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail(path + ": not a regular file");
  }
  // The file is unlinked as soon as it is open, so a token can be taken only once; the descriptor
  // and then the mapping keep the content.
  unlink(path.c_str());  // the mapping keeps the text
  const auto size = static_cast<size_t>(st.st_size);
  void* data = nullptr;
  // An empty file is not mapped and data stays null, which the destructor then leaves alone.
  if (size > 0) {
    data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (data == MAP_FAILED) {
      const int err = errno;
      close(fd);
      return fail(os_message(path.c_str(), err));
    }
  }
  close(fd);
  return TakenFile(data, size);
}

}  // namespace lintora::inline shell
