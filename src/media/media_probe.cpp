// probe_media: GStreamer's discoverer, then a decoder looked up for every stream it found.
#include "media/media_probe.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/os_error.h"

namespace lintora::inline media {

// path and mtime_ns are not serialised; each stream is sent as kind, caps, codec and decodable.
Json to_json(const MediaInfo& info) {
  Json streams = Json::array();
  for (const StreamInfo& s : info.streams) {
    streams.push_back({{"kind", s.kind}, {"caps", s.caps}, {"codec", s.codec}, {"decodable", s.decodable}});
  }
  return Json{{"duration_ms", info.duration_ms}, {"size", info.size},     {"has_audio", info.has_audio},
              {"has_video", info.has_video},     {"playable", info.playable}, {"message", info.message},
              {"streams", streams}};
}

// Fills only path, size and mtime_ns. probe_media fills the rest, and peaks_of_file uses size and
// mtime_ns as its cache key. A missing file gets its own message naming the path; other stat
// errors carry the system text.
Result<MediaInfo> stat_media_file(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return fail("媒体文件不存在：" + path);
    return fail("无法读取媒体文件：" + os_error_text(errno));
  }
  // stat follows links, so a link to a regular file passes. access then checks read permission
  // using the real user id.
  if (!S_ISREG(st.st_mode)) return fail("不是普通文件：" + path);
  if (access(path.c_str(), R_OK) != 0) return fail("无法读取媒体文件：" + os_error_text(errno));
  MediaInfo info;
  info.path = path;
  info.size = static_cast<uint64_t>(st.st_size);
  // Seconds times 1e9 plus nanoseconds: 12 s and 500 ns give 12000000500.
  info.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return info;
}

namespace {

// caps_prefix is matched against the start of the caps text. package is empty when there is no
// package to suggest.
struct CodecRow {
  const char* caps_prefix;
  const char* name;
  const char* package;
};

// Types a subtitle's programme is likely to carry. H.264/H.265/AAC decoders come only with libav on
// Debian; the rest with the good plugins (or base for Vorbis/Opus).
constexpr CodecRow kCodecs[] = {
    {"video/x-h264", "H.264", "gstreamer1.0-libav"},
    {"video/x-h265", "H.265", "gstreamer1.0-libav"},
    {"audio/mpeg, mpegversion=(int)4", "AAC", "gstreamer1.0-libav"},
    {"audio/mpeg, mpegversion=(int)2", "AAC", "gstreamer1.0-libav"},
    {"audio/mpeg, mpegversion=(int)1", "MP3", "gstreamer1.0-plugins-good"},
    {"audio/x-ac3", "AC-3", "gstreamer1.0-libav"},
    {"audio/x-eac3", "E-AC-3", "gstreamer1.0-libav"},
    {"video/x-vp8", "VP8", "gstreamer1.0-plugins-good"},
    {"video/x-vp9", "VP9", "gstreamer1.0-plugins-good"},
    {"video/x-av1", "AV1", "gstreamer1.0-plugins-bad"},
    {"audio/x-opus", "Opus", "gstreamer1.0-plugins-base"},
    {"audio/x-vorbis", "Vorbis", "gstreamer1.0-plugins-base"},
    {"audio/x-flac", "FLAC", "gstreamer1.0-plugins-good"},
    {"audio/x-raw", "PCM", ""},
    {"video/mpeg", "MPEG", "gstreamer1.0-libav"},
};

// rfind(x, 0) == 0 is a starts-with test, and the first matching row wins. "audio/mpeg,
// mpegversion=(int)4, ..." gives AAC, while a bare "audio/mpeg" matches no row.
const CodecRow* codec_row(const std::string& caps) {
  for (const CodecRow& row : kCodecs) {
    if (caps.rfind(row.caps_prefix, 0) == 0) return &row;
  }
  return nullptr;
}

}  // namespace

// Caps with no row are named by the text before the first comma: "video/x-theora, width=(int)640"
// gives "video/x-theora".
std::string codec_name(const std::string& caps) {
  if (const CodecRow* row = codec_row(caps)) return row->name;
  return caps.substr(0, caps.find(','));
}

std::string package_for(const std::string& caps) {
  if (const CodecRow* row = codec_row(caps)) return row->package;
  return {};
}

// Collects the codec names and packages of undecodable streams, each once, in first-seen order.
// Example: undecodable H.264 and AAC streams give "H.264/AAC" and the single package
// gstreamer1.0-libav. With no undecodable stream, the container description is used instead; with
// neither, the message is empty, and probe_media then counts the file as playable if any stream
// decodes.
std::string missing_codec_message(const std::vector<StreamInfo>& streams, const std::string& container) {
  std::vector<std::string> names;
  std::vector<std::string> packages;
  for (const StreamInfo& s : streams) {
    if (s.decodable) continue;
    if (std::find(names.begin(), names.end(), s.codec) == names.end()) names.push_back(s.codec);
    const std::string package = package_for(s.caps);
    if (!package.empty() && std::find(packages.begin(), packages.end(), package) == packages.end()) {
      packages.push_back(package);
    }
  }
  if (names.empty() && container.empty()) return {};
  std::string what;
  if (names.empty()) {
    what = container;
  } else {
    for (const std::string& n : names) what += (what.empty() ? "" : "/") + n;
  }
  // When no package is known, the message only says that a decoder component is missing.
  if (packages.empty()) return "无法播放 " + what + "：缺少 GStreamer 解码组件";
  std::string install;
  for (const std::string& p : packages) install += (install.empty() ? "" : " ") + p;
  return "无法播放 " + what + "：请安装 " + install;
}

// call_once runs gst_init only once, even when several threads probe at the same time.
void ensure_gstreamer() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

namespace {

// Only the first structure of the caps is examined. Raw audio or video needs no decoder.
bool has_decoder(GstCaps* caps) {
  GstStructure* s = gst_caps_get_structure(caps, 0);
  if (s != nullptr && g_str_has_prefix(gst_structure_get_name(s), "audio/x-raw")) return true;
  if (s != nullptr && g_str_has_prefix(gst_structure_get_name(s), "video/x-raw")) return true;
  // A stream the discoverer could not look inside (a bare WAV reads as audio/x-wav) needs its
  // demuxer; a coded stream its decoder. Parsers do not count: they pass H.264 on undecoded.
  GList* decoders = gst_element_factory_list_get_elements(
      GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_DEMUXER, GST_RANK_MARGINAL);
  // Factories of at least marginal rank are kept when their sink pad templates accept these caps.
  // With subsetonly FALSE, a template that only intersects the caps is enough, and any single
  // match counts.
  GList* fitting = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
  const bool found = fitting != nullptr;
  // found is read before either list is freed.
  gst_plugin_feature_list_free(fitting);
  gst_plugin_feature_list_free(decoders);
  return found;
}

// Null caps give an empty string. The caps text is copied and then released with g_free.
std::string caps_text(GstCaps* caps) {
  if (caps == nullptr) return {};
  gchar* text = gst_caps_to_string(caps);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

}  // namespace

// Checks the file, then runs the discoverer with a 15-second timeout and records any missing
// plugins. Next it lists audio and video streams, noting whether a local decoder fits each one.
// Missing decoders not already among the listed streams are added, and the message and playable
// flag are derived last.
Result<MediaInfo> probe_media(const std::string& path) {
  LINTORA_TRY(info, stat_media_file(path));
  ensure_gstreamer();
  GError* error = nullptr;
  // A new discoverer is made for each call and released right after the analysis.
  GstDiscoverer* discoverer = gst_discoverer_new(15 * GST_SECOND, &error);
  if (discoverer == nullptr) {
    std::string text = error != nullptr ? error->message : "";
    g_clear_error(&error);
    return fail("无法检查媒体文件：" + text);
  }
  gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
  // gst_discoverer_discover_uri blocks until the analysis ends or the timeout passes.
  GstDiscovererInfo* found = gst_discoverer_discover_uri(discoverer, uri, &error);
  g_free(uri);
  g_object_unref(discoverer);
  // A null info means the file could not be analysed at all. An error or timeout result still
  // returns info, and that case is handled below as broken.
  if (found == nullptr) {
    std::string text = error != nullptr ? error->message : "";
    g_clear_error(&error);
    return fail("无法检查媒体文件：" + text);
  }
  const GstDiscovererResult result = gst_discoverer_info_get_result(found);
  std::string container_missing;
  std::vector<StreamInfo> missing;
  if (result == GST_DISCOVERER_MISSING_PLUGINS) {
    // Each detail reads "gstreamer|1.0|app|description|decoder-<caps>" (or demuxer-, ...): a missing
    // decoder names its stream's type, anything else is named by its description.
    const gchar** details = gst_discoverer_info_get_missing_elements_installer_details(found);
    for (const gchar** d = details; d != nullptr && *d != nullptr; ++d) {
      std::vector<std::string> fields;
      std::string text = *d;
      // Splits on '|' into at most five fields; after the fourth, the rest of the text, bars
      // included, becomes the fifth. Example: "gstreamer|1.0|app|H.264
      // decoder|decoder-video/x-h264, stream-format=(string)byte-stream" gives fields[3] "H.264
      // decoder" and a fields[4] that starts with "decoder-".
      for (size_t at = 0;;) {
        const size_t bar = text.find('|', at);
        fields.push_back(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos || fields.size() == 4) {
          if (bar != std::string::npos) fields.push_back(text.substr(bar + 1));
          break;
        }
        at = bar + 1;
      }
      // Details with fewer than five fields are skipped.
      if (fields.size() < 5) continue;
      // A decoder detail becomes an undecodable stream: video when its caps start with "video/",
      // audio otherwise. From all other details, only the first description is kept, as the
      // container name.
      if (fields[4].rfind("decoder-", 0) == 0) {
        const std::string caps = fields[4].substr(8);
        missing.push_back({caps.rfind("video/", 0) == 0 ? "video" : "audio", caps, codec_name(caps), false});
      } else if (container_missing.empty()) {
        container_missing = fields[3];
      }
    }
  }
  // Nanoseconds divided by GST_MSECOND give whole milliseconds, with any remainder dropped.
  info.duration_ms = gst_discoverer_info_get_duration(found) / GST_MSECOND;
  GList* streams = gst_discoverer_info_get_stream_list(found);
  for (GList* l = streams; l != nullptr; l = l->next) {
    auto* stream = static_cast<GstDiscovererStreamInfo*>(l->data);
    const bool audio = GST_IS_DISCOVERER_AUDIO_INFO(stream);
    const bool video = GST_IS_DISCOVERER_VIDEO_INFO(stream);
    // Streams that are neither audio nor video are skipped.
    if (!audio && !video) continue;
    if (video && gst_discoverer_video_info_is_image(GST_DISCOVERER_VIDEO_INFO(stream))) continue;  // cover art
    GstCaps* caps = gst_discoverer_stream_info_get_caps(stream);
    StreamInfo s;
    s.kind = audio ? "audio" : "video";
    s.caps = caps_text(caps);
    s.codec = codec_name(s.caps);
    // A stream without caps counts as undecodable.
    s.decodable = caps != nullptr && has_decoder(caps);
    if (caps != nullptr) gst_caps_unref(caps);
    (audio ? info.has_audio : info.has_video) = true;
    info.streams.push_back(std::move(s));
  }
  gst_discoverer_stream_info_list_free(streams);
  // broken is read before the info is released, for the fallback message below.
  const bool broken = result == GST_DISCOVERER_ERROR || result == GST_DISCOVERER_TIMEOUT;
  gst_discoverer_info_unref(found);

  // any_decodable is taken before the missing decoders are added. Those are all undecodable, so
  // they could not change it.
  bool any_decodable = false;
  for (const StreamInfo& s : info.streams) any_decodable = any_decodable || s.decodable;
  // Streams the discoverer could not open for want of a decoder are named by what it missed.
  for (StreamInfo& m : missing) {
    // A missing decoder is dropped when a listed undecodable stream already has the same codec
    // name, so "H.264" is not reported twice. Otherwise it is added, and it sets has_audio or
    // has_video.
    const bool listed = std::any_of(info.streams.begin(), info.streams.end(),
                                    [&](const StreamInfo& s) { return !s.decodable && s.codec == m.codec; });
    if (listed) continue;
    (m.kind == "audio" ? info.has_audio : info.has_video) = true;
    info.streams.push_back(std::move(m));
  }
  info.message = missing_codec_message(info.streams, container_missing);
  // With no streams and no codec message, broken chooses between the damaged-file text and the
  // no-audio-or-video text.
  if (info.streams.empty() && info.message.empty()) {
    info.message = broken ? "无法播放：文件已损坏或不是媒体文件" : "无法播放：文件中没有音频或视频";
  }
  // Playable needs at least one decodable stream and an empty message. A single undecodable stream
  // next to a decodable one makes the whole file unplayable.
  info.playable = any_decodable && info.message.empty();
  return info;
}

}  // namespace lintora::inline media
