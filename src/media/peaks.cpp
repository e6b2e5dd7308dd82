// PeakBuilder and the byte form of the bins.
#include "media/peaks.h"

#include <algorithm>
#include <cmath>

namespace lintora::inline media {

// A sample rate of 0 is taken as 1. At 44100 Hz the first bin ends after 441 samples. A rate under
// 100 Hz gives 0 there, which is raised to 1, so each sample closes its own bin.
PeakBuilder::PeakBuilder(uint32_t sample_rate) : rate_(sample_rate == 0 ? 1 : sample_rate) {
  bin_end_ = rate_ * kPeakBinMs / 1000;
  if (bin_end_ == 0) bin_end_ = 1;
}

// Stores RMS as whole decibels above the -100 dB floor. An rms of 1.0 is 0 dB and gives 100, an
// rms of 0.01 is -40 dB and gives 60, and anything under -100 dB gives 0. A zero or negative rms
// returns 0 before log10 would yield minus infinity.
uint8_t loudness_byte(double rms) {
  if (rms <= 0) return 0;
  const double db = 20.0 * std::log10(rms);
  return static_cast<uint8_t>(std::clamp(std::lround(db - kLoudnessFloorDb), 0L, 100L));
}

// The inverse of loudness_byte, to whole-decibel precision: 60 reads back as -40 dBFS.
double loudness_db(uint8_t loud) { return static_cast<double>(loud) + kLoudnessFloorDb; }

void PeakBuilder::close_bin() {
  PeakBin b;
  if (in_bin_ > 0) {
    // Samples outside -1..1 are clipped before scaling, so -1.0 maps to -127 and 0.5 maps to 64
    // (63.5 rounded away from zero).
    b.min = static_cast<int8_t>(std::lround(std::clamp(lo_, -1.0f, 1.0f) * 127));
    b.max = static_cast<int8_t>(std::lround(std::clamp(hi_, -1.0f, 1.0f) * 127));
    // The loudness is the bin's RMS: the square root of the mean of its squared samples.
    b.loud = loudness_byte(std::sqrt(sum_sq_ / static_cast<double>(in_bin_)));
  }
  // After the push, bins_.size() counts the closed bins, and the next edge is computed from it. At
  // 22050 Hz the edges fall at samples 220, 441 and 661, giving bins of 220 or 221 samples.
  bins_.push_back(b);
  in_bin_ = 0;
  sum_sq_ = 0;
  // Bin edges fall on exact 10 ms marks, so rates that do not divide evenly do not drift.
  bin_end_ = (bins_.size() + 1) * rate_ * kPeakBinMs / 1000;
}

inline void PeakBuilder::push(float v) {
  // The first sample of a bin seeds both extremes; until then lo_ and hi_ still hold the previous
  // bin's values.
  if (in_bin_ == 0) {
    lo_ = hi_ = v;
  } else {
    lo_ = std::min(lo_, v);
    hi_ = std::max(hi_, v);
  }
  sum_sq_ += static_cast<double>(v) * v;
  ++in_bin_;
  // samples_seen_ counts across every buffer, so one bin may span two add calls.
  if (++samples_seen_ >= bin_end_) close_bin();
}

void PeakBuilder::add(const float* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) push(samples[i]);
}

// -32768 maps to exactly -1.0, and 32767 maps to just under 1.0.
void PeakBuilder::add_s16(const int16_t* samples, size_t count) {
  constexpr float kScale = 1.0f / 32768.0f;
  for (size_t i = 0; i < count; ++i) push(static_cast<float>(samples[i]) * kScale);
}

// A bin is left open only when the samples ran out mid-bin; with no samples at all, no bin is
// produced.
void PeakBuilder::finish() {
  if (in_bin_ > 0) close_bin();
}

// Two bins give six bytes. Each int8 value is stored as its two's-complement byte.
std::string pack_bins(const PeakBin* bins, size_t count) {
  std::string out(count * 3, '\0');
  for (size_t i = 0; i < count; ++i) {
    out[3 * i] = static_cast<char>(bins[i].min);
    out[3 * i + 1] = static_cast<char>(bins[i].max);
    out[3 * i + 2] = static_cast<char>(bins[i].loud);
  }
  return out;
}

std::vector<PeakBin> unpack_bins(std::string_view bytes) {
  // Integer division drops any trailing one or two bytes that do not make a whole bin.
  std::vector<PeakBin> bins(bytes.size() / 3);
  for (size_t i = 0; i < bins.size(); ++i) {
    bins[i].min = static_cast<int8_t>(bytes[3 * i]);
    bins[i].max = static_cast<int8_t>(bytes[3 * i + 1]);
    bins[i].loud = static_cast<uint8_t>(bytes[3 * i + 2]);
  }
  return bins;
}

// Standard Base64 with '=' padding: a last single byte yields two characters plus '==', and a last
// pair yields three characters plus '='.
std::string base64_encode(std::string_view in) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  // Each whole three-byte group becomes four characters; the test i + 2 < size stops before a
  // partial group.
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v = (uint32_t(uint8_t(in[i])) << 16) | (uint32_t(uint8_t(in[i + 1])) << 8) | uint8_t(in[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < in.size()) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace lintora::inline media
