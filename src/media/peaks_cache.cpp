// The cache file: a header line naming the key, the duration, then the packed bins.
#include "media/peaks_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/os_error.h"

namespace lintora::inline media {

namespace {

// The first line of every cache file. A file in another format fails the header check in
// load_cached_peaks and is treated as absent.
constexpr std::string_view kMagic = "lintora-peaks 1\n";

// A 64-bit hash of the key text, used only to name the file. Two keys with the same hash are told
// apart by the full key stored in the header.
uint64_t fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

// The path on its own line, then the size, the modification time, and 'a' followed by the stream
// number, e.g. '1024 5 a0'. Any change to the file's size or time gives a different key and so a
// different entry.
std::string PeaksKey::text() const {
  return path + "\n" + std::to_string(size) + " " + std::to_string(mtime_ns) + " a" + std::to_string(audio_stream);
}

std::string peaks_cache_file(const std::string& folder, const PeaksKey& key) {
  char name[32];
  // Sixteen zero-padded hex digits plus '.peaks' make 22 characters, which fits the 32-byte
  // buffer.
  std::snprintf(name, sizeof name, "%016llx.peaks", static_cast<unsigned long long>(fnv1a(key.text())));
  return folder + "/" + name;
}

std::optional<Peaks> load_cached_peaks(const std::string& folder, const PeaksKey& key) {
  // A missing or unreadable file counts as a cache miss, not an error.
  auto bytes = read_whole_file(peaks_cache_file(folder, key));
  if (!bytes.ok()) return std::nullopt;
  std::string_view view = *bytes;
  const std::string head = std::string(kMagic) + key.text() + "\n";
  if (view.substr(0, head.size()) != head) return std::nullopt;  // another key with the same hash
  view.remove_prefix(head.size());
  const size_t eol = view.find('\n');
  if (eol == std::string_view::npos) return std::nullopt;
  Peaks peaks;
  // Non-digit text here parses as 0 rather than failing; decode_peaks-style callers see a zero
  // duration.
  peaks.duration_ms = std::strtoull(std::string(view.substr(0, eol)).c_str(), nullptr, 10);
  view.remove_prefix(eol + 1);
  // A body that is not a multiple of three bytes is a truncated or damaged entry and is ignored.
  if (view.size() % 3 != 0) return std::nullopt;
  peaks.bins = unpack_bins(view);
  return peaks;
}

void store_cached_peaks(const std::string& folder, const PeaksKey& key, const Peaks& peaks, size_t keep) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return;  // the cache is a convenience: without it the peaks are computed again
  std::string bytes = std::string(kMagic) + key.text() + "\n" + std::to_string(peaks.duration_ms) + "\n";
  bytes += pack_bins(peaks.bins.data(), peaks.bins.size());
  // Old entries are trimmed only after a successful write.
  if (!write_whole_file(peaks_cache_file(folder, key), bytes).ok()) return;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".peaks") entries.emplace_back(entry.last_write_time(ec), entry.path());
  }
  if (entries.size() <= keep) return;
  // The pairs sort by write time first, oldest at the front. With keep 40 and 43 entries, the
  // first three are removed. Errors while listing or removing are ignored.
  std::sort(entries.begin(), entries.end());
  for (size_t i = 0; i + keep < entries.size(); ++i) std::filesystem::remove(entries[i].second, ec);
}

}  // namespace lintora::inline media
