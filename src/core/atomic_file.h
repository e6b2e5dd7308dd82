// Whole-file writes that never leave a file half-written: the bytes go to a temporary file in the
// target's folder, are flushed to the disk, then renamed over the target.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lintora::inline core {

// The marker in the names of the temporary files (".<name>.lintora-tmp-XXXXXX" beside the target).
inline constexpr std::string_view kTempFileMarker = ".lintora-tmp-";

// Replaces (or creates) the file at path with bytes. On any failure the old file is untouched and
// no temporary file is left; the error is os_error_text of the failing call. A replaced file keeps
// its permission bits; a new one gets 0644. A symbolic link stays in place and the file it points to
// is replaced.
// Before the write, the temporary files a killed writer left in the same folder are swept
// (remove_stale_temp_files with kStaleTempSeconds).
Status write_file_atomically(const std::string& path, std::string_view bytes);

// The same for a file of the program's data folder: a symbolic link at path is replaced by the
// file itself and what it pointed to is left alone.
Status write_data_file_atomically(const std::string& path, std::string_view bytes);

// A temporary file older than this is a left-over: no write takes that long.
inline constexpr long kStaleTempSeconds = 10 * 60;

// Removes the temporary files of this helper in folder (not below it) that were last written more
// than max_age_seconds ago: what a killed program left. Returns how many were removed.
size_t remove_stale_temp_files(const std::string& folder, long max_age_seconds);

}  // namespace lintora::inline core
