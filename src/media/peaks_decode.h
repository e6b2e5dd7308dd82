// Decodes a file's first audio stream into peaks with GStreamer.
#pragma once

#include <functional>
#include <string>

#include "core/result.h"
#include "media/peaks.h"

namespace lintora::inline media {

// Called now and then while decoding with the bins so far (the vector only grows); return false
// to stop.
using PeaksProgress = std::function<bool(const std::vector<PeakBin>& bins, uint64_t duration_ms)>;

// Messages: "无法读取音频：{}" (GStreamer's text), "文件中没有音频".
Result<Peaks> decode_peaks(const std::string& path, const PeaksProgress& progress);

}  // namespace lintora::inline media
