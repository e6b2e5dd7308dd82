// Robust run: prepare, place every subtitle globally, partition by the placed ones, then refine and match
// them exactly as the plain engine does, with the robust step costs.
#include "robust_align.h"

#include <algorithm>

#include "align_engine.h"
#include "dp_core.h"
#include "robust_place.h"

namespace lintora {

std::vector<SubtitleResult> run_robust_align(std::span<const Subtitle> subtitles, std::string_view source,
                                             bool flag_punct, AlignProgress* progress) {
  const size_t n = subtitles.size();
  std::vector<SubtitleResult> results;
  if (n == 0) return results;

  const PreparedSource src = prepare_source(source);
  std::vector<PreparedSubtitle> subs;
  subs.reserve(n);
  for (const Subtitle& s : subtitles) subs.push_back(prepare_subtitle(s.text));

  DpWorkspace ws;
  ws.set_cost_model(CostModel::kRobust);
  const std::u32string_view folded(src.text.folded.data(), src.size());
  std::vector<std::u32string> sub_chars;
  sub_chars.reserve(n);
  for (const PreparedSubtitle& s : subs) sub_chars.emplace_back(s.text.folded.begin(), s.text.folded.end());

  // Placement asks for subtitles in ascending order twice (anchors, then gaps): each round is half
  // of the locating step.
  size_t round = 0, last_asked = 0;
  auto fit = [&](size_t i, size_t from, size_t to) -> std::optional<RobustFit> {
    if (progress != nullptr) {
      if (i < last_asked) round = 1;
      last_asked = i;
      progress->advance(AlignProgress::kLocate, round * n + i, 2 * n);
    }
    if (subs[i].size() == 0 || to <= from) return std::nullopt;
    const FitMatch m = ws.fit_row(subs[i].view(), src.view(from, to)).best_within(to - from);
    return RobustFit{m.cost, m.start, m.end};
  };
  const std::vector<std::optional<SourceSpan>> spans = place_subtitles(folded, sub_chars, fit);
  const PlacedPartition part = partition_placed(folded, spans);

  results.reserve(n);
  for (size_t i = 0; i < n; ++i)
    results.push_back(unaligned_result(subtitles[i], subs[i].size() == 0 ? kNoteEmptySubtitle : kNoteEmptyRange));

  std::vector<PreparedSubtitle> placed;
  placed.reserve(part.placed.size());
  for (size_t i : part.placed) placed.push_back(std::move(subs[i]));
  const std::vector<size_t> b = refine_bounds(src, placed, part.bounds, ws, progress);

  const size_t ls = src.size();
  for (size_t k = 0; k < part.placed.size(); ++k) {
    if (progress != nullptr) progress->advance(AlignProgress::kMatch, k, part.placed.size());
    const size_t i = part.placed[k];
    results[i] = match_in_range(subtitles[i], placed[k], src, b[k], std::min(ls, b[k + 1]), flag_punct, ws);
  }
  return results;
}

}  // namespace lintora
