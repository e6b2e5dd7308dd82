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
Status write_file_atomically(const std::string& path, std::string_view bytes);

// Removes the temporary files of this helper in folder (not below it) that were last written more
// than max_age_seconds ago: what a killed program left. Returns how many were removed.
size_t remove_stale_temp_files(const std::string& folder, long max_age_seconds);

}  // namespace lintora::inline core
