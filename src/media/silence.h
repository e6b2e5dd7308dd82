// Where the track is silent, measured against the lines that claim speech there. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/peaks.h"

namespace lintora::inline media {

inline constexpr const char* kSilentLineFlag = "此处几乎无声（可能是识别臆造）";
inline constexpr const char* kUncoveredSoundFlag = "有声音但没有字幕";

struct LineSpan {
  uint32_t index = 0;  // the subtitle's number
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
};

struct SilentLine {
  uint32_t index = 0;
  double silent_share = 0;  // 0..1
};

struct SoundSpan {
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
};

struct SilenceReport {
  double threshold_db = 0;
  std::vector<SilentLine> silent_lines;     // more than 90 % of the span silent
  std::vector<SoundSpan> uncovered_sound;   // longer than 2 s, no line over it
};

struct SilenceRules {
  double silent_share = 0.9;
  uint64_t min_uncovered_ms = 2000;
  uint64_t bridge_gap_ms = 300;  // pauses between words shorter than this do not split a passage
};

// The level under which a bin counts as silent: a little above the track's own noise floor (its
// 10th percentile), kept between -55 and -35 dBFS so a hum does not read as speech and a quiet
// speaker does not read as silence.
double silence_threshold_db(const std::vector<PeakBin>& bins);

SilenceReport analyse_silence(const std::vector<PeakBin>& bins, std::vector<LineSpan> lines,
                              const SilenceRules& rules = {});

}  // namespace lintora::inline media
