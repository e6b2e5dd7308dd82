// The media commands: kv_media_find, kv_media_open, kv_media_peaks, kv_media_silence.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "media/peaks.h"
#include "media/silence.h"

namespace lintora::inline media {

inline constexpr const char* kPeaksEvent = "media-peaks";

// Media extensions tried beside a subtitle, in this order.
inline constexpr const char* kMediaExtensions[] = {".mp4", ".mkv", ".webm", ".mp3", ".m4a", ".wav", ".flac", ".opus"};

// The media file with the subtitle's base name in the subtitle's folder (ep01.srt -> ep01.mp4),
// a regular file; nullopt when there is none.
std::optional<std::string> find_media_beside(const std::string& subtitle_path);

// The cached peaks of a file, or peaks decoded (and cached) now; `progress` as decode_peaks.
// `cache_folder` empty: no cache.
Result<Peaks> peaks_of_file(const std::string& path, const std::string& cache_folder, bool* from_cache,
                            const std::function<bool(const std::vector<PeakBin>&, uint64_t)>& progress);

// The data folder's cache of peaks (empty when the data folder cannot be made).
std::string default_peaks_cache();

Json to_json(const SilenceReport& report);

void register_media_commands(CommandTable& table);

}  // namespace lintora::inline media
