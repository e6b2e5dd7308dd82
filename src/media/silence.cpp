// Silent lines and sound without lines, from the bins' loudness.
#include "media/silence.h"

#include <algorithm>
#include <array>

namespace lintora::inline media {

// Empty input gives -45 dB. Otherwise the 10th percentile is the first level whose running count
// exceeds a tenth of the bins. With 1000 bins, 150 of them at level 40 and none lower, it is 40,
// i.e. -60 dB, giving a threshold of -48 dB.
double silence_threshold_db(const std::vector<PeakBin>& bins) {
  if (bins.empty()) return -45;
  std::array<size_t, 101> counts{};
  // Levels are capped at 100 so that any byte value fits the 101 counters.
  for (const PeakBin& b : bins) ++counts[std::min<size_t>(b.loud, 100)];
  const size_t target = bins.size() / 10;
  size_t seen = 0;
  int p10 = 0;
  for (int level = 0; level <= 100; ++level) {
    seen += counts[static_cast<size_t>(level)];
    if (seen > target) {
      p10 = level;
      break;
    }
  }
  return std::clamp(loudness_db(static_cast<uint8_t>(p10)) + 12.0, -55.0, -35.0);
}

SilenceReport analyse_silence(const std::vector<PeakBin>& bins, std::vector<LineSpan> lines,
                              const SilenceRules& rules) {
  SilenceReport report;
  report.threshold_db = silence_threshold_db(bins);
  // Converts the threshold into loudness bytes: -48 dB gives 52, and a fractional value such as
  // 52.5 is cut toward zero.
  const auto loud_min = static_cast<int>(report.threshold_db - kLoudnessFloorDb);
  const size_t n = bins.size();
  // These prefix counts give the number of sounding bins in any range [a, b) as sound_prefix[b] -
  // sound_prefix[a].
  std::vector<uint32_t> sound_prefix(n + 1, 0);  // sounding bins before i
  for (size_t i = 0; i < n; ++i) sound_prefix[i + 1] = sound_prefix[i] + (bins[i].loud >= loud_min ? 1 : 0);
  auto bin_of = [&](uint64_t ms) { return static_cast<size_t>(std::min<uint64_t>(ms / kPeakBinMs, n)); };

  std::vector<bool> covered(n, false);
  for (const LineSpan& line : lines) {
    if (line.end_ms <= line.start_ms) continue;
    const size_t a = bin_of(line.start_ms);
    // The end rounds up to a whole bin, so a line from 1000 to 1995 ms covers bins 100 through
    // 199.
    const size_t b = std::max(a, bin_of(line.end_ms + kPeakBinMs - 1));
    // Every line marks its bins as covered, whether or not it is reported as silent.
    for (size_t i = a; i < b; ++i) covered[i] = true;
    if (b <= a) continue;  // the line lies past the track's end: nothing to judge
    const double sounding = sound_prefix[b] - sound_prefix[a];
    // share is the silent fraction of the line. It must exceed silent_share, so a line that is
    // exactly 90 % silent is not reported.
    const double share = 1.0 - sounding / static_cast<double>(b - a);
    if (share > rules.silent_share) report.silent_lines.push_back({line.index, share});
  }

  // Sound no line covers, pauses shorter than the bridge joined.
  const size_t bridge = rules.bridge_gap_ms / kPeakBinMs;
  // Each run starts at a sounding bin that no line covers. It grows while the next bin is
  // uncovered and no more than bridge bins after the last sounding one (30 bins for 300 ms), and
  // it ends at that last sounding bin.
  size_t i = 0;
  while (i < n) {
    if (covered[i] || bins[i].loud < loud_min) {
      ++i;
      continue;
    }
    const size_t start = i;
    size_t last_sound = i;
    size_t j = i + 1;
    while (j < n && !covered[j] && j - last_sound <= bridge) {
      if (bins[j].loud >= loud_min) last_sound = j;
      ++j;
    }
    const uint64_t start_ms = start * kPeakBinMs;
    const uint64_t end_ms = (last_sound + 1) * kPeakBinMs;
    // The run's length must be strictly over min_uncovered_ms.
    if (end_ms - start_ms > rules.min_uncovered_ms) report.uncovered_sound.push_back({start_ms, end_ms});
    // Scanning resumes after the run's last sound; the first branch passes over the quiet tail it
    // left behind.
    i = last_sound + 1;
  }
  return report;
}

}  // namespace lintora::inline media
