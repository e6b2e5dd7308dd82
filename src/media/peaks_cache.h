// Peaks kept in the data folder, keyed by the file's path, size, modification time and audio
// stream, so a second open draws at once.
#pragma once

#include <optional>
#include <string>

#include "media/peaks.h"

namespace lintora::inline media {

struct PeaksKey {
  std::string path;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  int audio_stream = 0;
  std::string text() const;
};

// The cache file for a key inside `folder` (the data folder's media-peaks).
std::string peaks_cache_file(const std::string& folder, const PeaksKey& key);

std::optional<Peaks> load_cached_peaks(const std::string& folder, const PeaksKey& key);
// Writes the entry and keeps at most `keep` entries (the least recently written go).
void store_cached_peaks(const std::string& folder, const PeaksKey& key, const Peaks& peaks, size_t keep = 40);

}  // namespace lintora::inline media
