// Applying accepted corrections: pairing by list position, membership by subtitle number.
#include "app/corrections.h"

#include <unordered_set>

namespace lintora::inline app {

std::vector<Subtitle> apply_corrections(const std::vector<Subtitle>& subtitles,
                                        const std::vector<SubtitleResult>& results,
                                        const std::vector<uint32_t>& applied_indices) {
  // Membership is a set of subtitle numbers, so a number listed twice counts once, and every
  // subtitle carrying an applied number is changed.
  const std::unordered_set<uint32_t> applied(applied_indices.begin(), applied_indices.end());
  std::vector<Subtitle> out = subtitles;
  // Subtitles and results pair by position, and subtitles past the end of the results are copied
  // unchanged. An unmatched result leaves its subtitle's text as it was, even when its number is
  // applied.
  for (size_t i = 0; i < out.size() && i < results.size(); ++i) {
    if (applied.count(out[i].index) != 0 && results[i].matched) out[i].text = results[i].corrected_text;
  }
  return out;
}

std::vector<Subtitle> apply_corrections_at(const std::vector<Subtitle>& subtitles,
                                           const std::vector<SubtitleResult>& results,
                                           const std::vector<uint32_t>& applied_positions) {
  std::vector<Subtitle> out = subtitles;
  // Positions outside either list are skipped, and a repeated position writes the same text again.
  for (uint32_t p : applied_positions) {
    if (p < out.size() && p < results.size() && results[p].matched) out[p].text = results[p].corrected_text;
  }
  return out;
}

}  // namespace lintora::inline app
