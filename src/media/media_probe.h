// What a media file holds and whether this machine's GStreamer can play it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace lintora::inline media {

struct StreamInfo {
  std::string kind;   // "audio" or "video"
  std::string caps;   // the stream's media type, e.g. "video/x-h264"
  std::string codec;  // a readable name ("H.264", "AAC", ...)
  bool decodable = true;
};

struct MediaInfo {
  std::string path;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  uint64_t duration_ms = 0;
  std::vector<StreamInfo> streams;
  bool has_audio = false;
  bool has_video = false;
  bool playable = false;
  std::string message;  // empty when playable; otherwise what to install, in the user's words
};

Json to_json(const MediaInfo& info);

// A regular, readable file: its size and modification time. Messages: "媒体文件不存在：{}",
// "不是普通文件：{}", "无法读取媒体文件：{}".
Result<MediaInfo> stat_media_file(const std::string& path);

// The readable name of a media type ("video/x-h264" -> "H.264"); the type itself when unknown.
std::string codec_name(const std::string& caps_text);

// The package that brings decoders for this media type, or empty when none is known.
std::string package_for(const std::string& caps_text);

// The user's message for streams that cannot be decoded, e.g.
// "无法播放 H.264/AAC：请安装 gstreamer1.0-libav". Pure.
std::string missing_codec_message(const std::vector<StreamInfo>& streams, const std::string& container);

// Starts GStreamer once (thread-safe).
void ensure_gstreamer();

// Looks into the file with GStreamer: duration, streams, and whether each can be decoded here.
Result<MediaInfo> probe_media(const std::string& path);

}  // namespace lintora::inline media
