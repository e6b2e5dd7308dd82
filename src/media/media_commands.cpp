// The media commands. Peaks and checks run on the worker pool: they read whole files.
#include "media/media_commands.h"

#include <sys/stat.h>

#include <memory>

#include "media/media_folder.h"
#include "media/media_probe.h"
#include "media/peaks_cache.h"
#include "media/peaks_decode.h"
#include "platform/data_folder.h"

namespace lintora::inline media {

// The stem is the path without its last extension. A dot before the last '/' belongs to a folder,
// so "/a.b/ep01" keeps the whole path as its stem. Only '/' counts as a separator here.
std::optional<std::string> find_media_beside(const std::string& subtitle_path) {
  const size_t slash = subtitle_path.rfind('/');
  const size_t dot = subtitle_path.rfind('.');
  const std::string stem =
      (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? subtitle_path : subtitle_path.substr(0, dot);
  for (const char* ext : kMediaExtensions) {
    // For each extension in kMediaExtensions order, the lower-case name is tried first, then the
    // upper-case one (ep01.mp4, then ep01.MP4). Mixed-case names such as ep01.Mp4 are not tried.
    for (const std::string& candidate : {stem + ext, stem + [&] {
                                           std::string upper = ext;
                                           for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                                           return upper;
                                         }()}) {
      struct stat st {};
      // stat follows symlinks, so a link to a regular file counts. A failed stat or a directory
      // with that name is skipped, and the first match wins.
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    }
  }
  return std::nullopt;
}

// An empty string turns caching off in peaks_of_file instead of failing the command.
std::string default_peaks_cache() {
  auto folder = data_folder();
  return folder.ok() ? *folder + "/media-peaks" : std::string();
}

// The cache key is the path plus the file's size and its modification time in nanoseconds. Editing
// or replacing the file therefore leaves the old entry unmatched. from_cache is written only after
// the stat succeeds, and from then on it stays false unless the cache answers.
Result<Peaks> peaks_of_file(const std::string& path, const std::string& cache_folder, bool* from_cache,
                            const std::function<bool(const std::vector<PeakBin>&, uint64_t)>& progress) {
  LINTORA_TRY(info, stat_media_file(path));
  const PeaksKey key{path, info.size, info.mtime_ns, 0};
  if (from_cache != nullptr) *from_cache = false;
  if (!cache_folder.empty()) {
    if (auto cached = load_cached_peaks(cache_folder, key)) {
      if (from_cache != nullptr) *from_cache = true;
      // A cache hit skips decoding, so progress is never called in that case.
      return std::move(*cached);
    }
  }
  LINTORA_TRY(peaks, decode_peaks(path, progress));
  // Peaks are stored only after decode_peaks succeeds. The result of storing is not used.
  if (!cache_folder.empty()) store_cached_peaks(cache_folder, key, peaks);
  return peaks;
}

// Silent lines are reported by index and silent share, and uncovered sound as millisecond spans.
// Both flag texts are sent with every report.
Json to_json(const SilenceReport& report) {
  Json silent = Json::array();
  for (const SilentLine& s : report.silent_lines) silent.push_back({{"index", s.index}, {"share", s.silent_share}});
  Json sound = Json::array();
  for (const SoundSpan& s : report.uncovered_sound) sound.push_back({{"start_ms", s.start_ms}, {"end_ms", s.end_ms}});
  return Json{{"threshold_db", report.threshold_db}, {"silent_lines", silent},  {"uncovered", sound},
              {"silent_text", kSilentLineFlag},      {"uncovered_text", kUncoveredSoundFlag}};
}

namespace {

// All bins are packed by pack_bins into one base64 string. bin_ms lets the receiver turn a bin
// index into a time.
Json peaks_answer(const Peaks& peaks, bool cached) {
  return Json{{"duration_ms", peaks.duration_ms}, {"bin_ms", kPeakBinMs}, {"cached", cached},
              {"bins", base64_encode(pack_bins(peaks.bins.data(), peaks.bins.size()))}};
}

}  // namespace

void register_media_commands(CommandTable& table) {
  table.add("kv_media_find", CommandKind::kSync, [](const Args& args, AppContext&) -> Result<Json> {
    LINTORA_TRY(path, args.get<std::string>("path"));
    auto found = find_media_beside(path);
    // When nothing is found the answer is JSON null, not an error.
    return found ? Json(*found) : Json(nullptr);
  });

  // The check, and with the window the file:// address the page plays it by.
  table.add("kv_media_open", CommandKind::kAsync, [](const Args& args, AppContext& ctx) -> Result<Json> {
    LINTORA_TRY(path, args.get<std::string>("path"));
    LINTORA_TRY(info, probe_media(path));
    Json answer = to_json(info);
    // url starts as null, so the key is present even when no media-folder service is registered;
    // in that case only the probe result is sent.
    answer["url"] = nullptr;
    // The service registered under kMediaFolderServiceName is cast to MediaFolder without a check.
    // If none is registered the pointer is null and exposure is skipped.
    if (auto folder = std::static_pointer_cast<MediaFolder>(ctx.service(kMediaFolderServiceName))) {
      LINTORA_TRY(url, folder->expose(path));
      answer["url"] = url;
    }
    return answer;
  });

  // Peaks as they arrive: "media-peaks" events {ticket, from, bins, done_ms, duration_ms} carry the
  // bins decoded since the last one; the answer carries all of them.
  table.add("kv_media_peaks", CommandKind::kAsync, [](const Args& args, AppContext& ctx) -> Result<Json> {
    LINTORA_TRY(path, args.get<std::string>("path"));
    // A missing ticket is sent as 0 in every event.
    LINTORA_TRY(ticket, args.get_optional<int64_t>("ticket"));
    // sent counts the bins already emitted, so each event carries only bins[sent..] and "from"
    // says where they belong. Example: callbacks with 40 and then 95 bins emit from=0 with 40
    // bins, then from=40 with 55 bins.
    size_t sent = 0;
    const auto progress = [&](const std::vector<PeakBin>& bins, uint64_t duration_ms) {
      ctx.emit(kPeaksEvent, Json{{"ticket", ticket.value_or(0)},
                                 {"from", sent},
                                 {"bins", base64_encode(pack_bins(bins.data() + sent, bins.size() - sent))},
                                 {"done_ms", bins.size() * kPeakBinMs},
                                 {"duration_ms", duration_ms}});
      sent = bins.size();
      // The callback returns true every time.
      return true;
    };
    bool cached = false;
    // On a cache hit no event is emitted; the answer alone carries the bins, with cached set to
    // true.
    LINTORA_TRY(peaks, peaks_of_file(path, default_peaks_cache(), &cached, progress));
    return peaks_answer(peaks, cached);
  });

  // Lines over silence and sound without lines: lines [{index, start_ms, end_ms}].
  table.add("kv_media_silence", CommandKind::kAsync, [](const Args& args, AppContext&) -> Result<Json> {
    LINTORA_TRY(path, args.get<std::string>("path"));
    // lines is read from the raw arguments. A missing key or a value that is not an array fails
    // the command, but items that are not objects are skipped, and missing fields default to 0.
    auto lines_arg = args.raw().find("lines");
    if (lines_arg == args.raw().end() || !lines_arg->is_array()) return fail("command kv_media_silence missing required key lines");
    std::vector<LineSpan> lines;
    for (const Json& l : *lines_arg) {
      if (!l.is_object()) continue;
      lines.push_back({l.value("index", 0u), l.value("start_ms", uint64_t{0}), l.value("end_ms", uint64_t{0})});
    }
    // This uses the same cache folder as kv_media_peaks, so a file whose peaks are already cached
    // is not decoded again. It reports no progress.
    LINTORA_TRY(peaks, peaks_of_file(path, default_peaks_cache(), nullptr, nullptr));
    return to_json(analyse_silence(peaks.bins, std::move(lines)));
  });
}

}  // namespace lintora::inline media
