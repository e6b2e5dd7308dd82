// Texts for operating-system errors and whole-file I/O that reports them.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lintora::inline core {

// "No such file or directory (os error 2)": the system's text and its number.
std::string os_error_text(int err);

// The last component of a path (after the last "/" or "\\"), for messages.
std::string file_name_of(const std::string& path);

// Reads the whole file, at most kMaxInputFileBytes (read_input_file); failure carries os_error_text.
Result<std::string> read_whole_file(const std::string& path);

// Replaces or creates the file with all bytes, atomically (write_file_atomically): a failed
// write leaves the old file as it was. Failure carries os_error_text.
Status write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace lintora::inline core
