// Large answers handed to the page's process through a private folder: the window writes the
// answer's text to a file named by a random token and answers the page with the token; the page's
// process reads the file and removes it (take_answer, in the web view's extension). A message
// through the web view copies and converts a text several times between the processes, which for
// a few megabytes costs far more than the command that made it; a file on the runtime folder costs
// one write and one read. The file holds the text as UTF-16 code units in the machine's own byte
// order, the page engine's own form of a string, so the page's process copies it into a string
// without decoding it. POSIX files only, no platform toolkit.
#pragma once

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

// A taken answer's UTF-16 code units, mapped from its file (already removed from the folder) while the object lives.
class TakenAnswer {
 public:
  TakenAnswer(TakenAnswer&& other) noexcept : data_(std::exchange(other.data_, nullptr)), size_(other.size_) {}
  TakenAnswer& operator=(TakenAnswer&&) = delete;
  TakenAnswer(const TakenAnswer&) = delete;
  ~TakenAnswer();
  const char16_t* units() const { return static_cast<const char16_t*>(data_); }
  size_t size() const { return size_ / 2; }  // in code units

 private:
  friend Result<TakenAnswer> take_answer(const std::string& folder, std::string_view token);
  TakenAnswer(void* data, size_t size) : data_(data), size_(size) {}
  void* data_;  // null for an empty text
  size_t size_;
};

// The text of the file `token` in `folder`, which is removed; an error when the token is malformed
// or its file is not a regular file of this folder holding whole code units. Mapped, not read: a copy of megabytes into fresh
// memory costs more than the reading.
Result<TakenAnswer> take_answer(const std::string& folder, std::string_view token);

}  // namespace lintora::inline shell
