// Large answers handed to the page's process through a private folder: the window writes the
// answer's text to a file named by a random token and answers the page with the token; the page's
// process reads the file and removes it (take_answer, in the web view's extension). A message
// through the web view copies and converts a text several times between the processes, which for
// a few megabytes costs far more than the command that made it; a file on the runtime folder costs
// one write and one read. The file holds the text as UTF-16 code units in the machine's own byte
// order, the page engine's own form of a string, so the page's process copies it into a string
// without decoding it. POSIX files only, no platform toolkit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace lintora::inline shell {

// Answers at least this long go through the folder; shorter ones cost less as a message.
inline constexpr size_t kAnswerDropAbove = 64 * 1024;

class AnswerDrop {
 public:
  // A new folder "lintora-answers-<pid>-XXXXXX" (mode 0700) under `parent`, which must exist.
  // Folders of the same name left by processes that no longer run are removed first.
  static Result<std::unique_ptr<AnswerDrop>> open(const std::string& parent);
  ~AnswerDrop() { discard(); }
  // Removes the folder and whatever is still in it; later puts fail.
  void discard() const;
  AnswerDrop(const AnswerDrop&) = delete;
  AnswerDrop& operator=(const AnswerDrop&) = delete;

  const std::string& folder() const { return folder_; }
  // Writes UTF-8 `text` as UTF-16 to a new file (mode 0600) and gives its token; an ill-formed
  // byte sequence becomes U+FFFD. Any thread.
  Result<std::string> put(std::string_view text) const;

 private:
  explicit AnswerDrop(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
};

// Whether `token` is one that put() gives: 32 lower-case hexadecimal digits.
bool is_answer_token(std::string_view token);

// A new file (mode 0600) of `folder` named by a new token, filled by `fill` (given the open file,
// false when it failed); the token, or an error (the file then removed).
Result<std::string> write_answer_file(const std::string& folder, const std::function<bool(int fd)>& fill);

// Writes all of `size` bytes to `fd`; false when the system refused.
bool write_answer_bytes(int fd, const void* data, size_t size);

// A taken file's bytes, mapped from it (already removed from the folder) while the object lives.
class TakenFile {
 public:
  TakenFile(TakenFile&& other) noexcept : data_(std::exchange(other.data_, nullptr)), size_(other.size_) {}
  TakenFile& operator=(TakenFile&&) = delete;
  TakenFile(const TakenFile&) = delete;
  ~TakenFile();
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  friend Result<TakenFile> take_file(const std::string& folder, std::string_view token);
  TakenFile(void* data, size_t size) : data_(data), size_(size) {}
  void* data_;  // null when empty
  size_t size_;
};

// The file `token` of `folder`, which is removed; an error when the token is malformed or its file
// is not a regular file of this folder. Mapped, not read: a copy of megabytes into fresh memory
// costs more than the reading. An answer's file (put) holds UTF-16 code units; the page's
// arguments (written by the extension) are UTF-8.
Result<TakenFile> take_file(const std::string& folder, std::string_view token);

}  // namespace lintora::inline shell
