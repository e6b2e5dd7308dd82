// Peaks of an audio track: the lowest and highest sample and the loudness of every 10 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace lintora::inline media {

inline constexpr uint32_t kPeakBinMs = 10;

// Loudness is stored as dBFS + 100 in whole decibels, 0 meaning -100 dB or quieter.
inline constexpr int kLoudnessFloorDb = -100;

// One 10 ms bin: min and max scaled to -127..127, loudness as above.
struct PeakBin {
  int8_t min = 0;
  int8_t max = 0;
  uint8_t loud = 0;
};

struct Peaks {
  uint64_t duration_ms = 0;
  std::vector<PeakBin> bins;
};

// Turns a stream of mono samples (-1..1) at any rate into bins. Pure; fed buffer by buffer.
class PeakBuilder {
 public:
  explicit PeakBuilder(uint32_t sample_rate);
  void add(const float* samples, size_t count);
  void add_s16(const int16_t* samples, size_t count);
  // Closes the last partial bin.
  void finish();
  const std::vector<PeakBin>& bins() const { return bins_; }
  std::vector<PeakBin>& bins() { return bins_; }

 private:
  void push(float v);
  void close_bin();

  uint64_t rate_;
  uint64_t samples_seen_ = 0;  // within the whole stream
  uint64_t bin_end_ = 0;       // sample index where the open bin ends
  size_t in_bin_ = 0;
  float lo_ = 0, hi_ = 0;
  double sum_sq_ = 0;
  std::vector<PeakBin> bins_;
};

uint8_t loudness_byte(double rms);
double loudness_db(uint8_t loud);

// Three bytes a bin (min, max, loud), as the page reads them, and back.
std::string pack_bins(const PeakBin* bins, size_t count);
std::vector<PeakBin> unpack_bins(std::string_view bytes);

std::string base64_encode(std::string_view bytes);

}  // namespace lintora::inline media
