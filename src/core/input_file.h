// Reading an input file safely: regular files only, never blocking, with an optional size cap.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"

namespace lintora::inline core {

// The cap on every file a user hands the program: subtitles, scripts, kept work, history.
inline constexpr uint64_t kMaxInputFileBytes = 64ull * 1024 * 1024;
// A word dictionary holds at most a few hundred short pairs.
inline constexpr uint64_t kMaxDictFileBytes = 1ull * 1024 * 1024;

// Reads the whole file when it is a regular file of at most max_bytes; a pipe, device, socket or
// folder is refused without waiting on it, and a larger file with its size in the message before
// any of its bytes is read.
Result<std::string> read_input_file(const std::string& path, uint64_t max_bytes = kMaxInputFileBytes);

// The same for a file of the program's own data folder: a symbolic link there is never followed
// (someone else's link must not make the program read, show or rewrite another file).
Result<std::string> read_data_file(const std::string& path, uint64_t max_bytes = kMaxInputFileBytes);

// "300.0 MB": a byte count in binary megabytes with one decimal.
std::string megabytes_text(uint64_t bytes);

}  // namespace lintora::inline core
