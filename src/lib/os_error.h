// Texts for operating-system errors and whole-file I/O that reports them.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace lintora {

// "No such file or directory (os error 2)": the system's text and its number.
std::string os_error_text(int err);

// The last component of a path (after the last "/" or "\\"), for messages.
std::string file_name_of(const std::string& path);

// Reads the whole file; failure carries os_error_text.
Result<std::string> read_whole_file(const std::string& path);

// Creates or truncates the file and writes all bytes; failure carries os_error_text.
Status write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace lintora
