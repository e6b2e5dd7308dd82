// Long subtitles: refused by the exact mode, cut into pieces by the robust mode.
#include "align/exact/long_lines.h"

#include <algorithm>
#include <string>

#include "align/exact/align_engine.h"
#include "align/char_classes.h"
#include "align/markup.h"
#include "align/normalize.h"
#include "align/robust/robust_align.h"

namespace lintora::inline align {

Status check_exact_line_lengths(std::span<const Subtitle> subtitles) {
  for (size_t k = 0; k < subtitles.size(); ++k) {
    // A cheap upper bound first: a character takes at least one byte.
    if (subtitles[k].text.size() <= kMaxExactLineChars) continue;
    const size_t n = prepare_subtitle(subtitles[k].text).size();
    if (n <= kMaxExactLineChars) continue;
    return fail("第 " + std::to_string(k + 1) + " 条字幕（编号 " + std::to_string(subtitles[k].index) + "）过长（" +
                std::to_string(n) + " 字），超过 " + std::to_string(kMaxExactLineChars) +
                " 字上限，请拆分后再校对，或勾选智能定位");
  }
  return ok_status();
}

std::vector<size_t> piece_cuts(std::string_view text, size_t piece_chars) {
  std::vector<size_t> cuts;
  if (text.size() <= piece_chars) return cuts;
  const size_t soft = piece_chars - piece_chars / 5;  // from here a cut after punctuation is taken
  size_t count = 0, good = 0;
  for (size_t at = 0; at < text.size();) {
    if (size_t m = markup_length_at(text, at)) {
      at += m;
      continue;
    }
    const TextUnit u = text_unit_at(text, at);
    at += u.length;
    if (!u.counts) {
      if (count >= soft) good = at;
      continue;
    }
    ++count;
    if (count >= soft && is_punct(u.code)) good = at;
    if (count >= piece_chars && at < text.size()) {
      cuts.push_back(good > (cuts.empty() ? 0 : cuts.back()) ? good : at);
      // characters after the cut already count towards the next piece
      count = 0;
      for (size_t p = cuts.back(); p < at;) {
        const TextUnit v = text_unit_at(text, p);
        count += v.counts ? 1 : 0;
        p += v.length;
      }
      good = 0;
    }
  }
  return cuts;
}

namespace {

// One subtitle's results joined from its pieces' (cut at `cuts`): the corrected texts in order (a
// piece left unmatched keeps its own text), the differences moved to the whole text's offsets, the
// source run from the first matched piece's start to the last one's end.
SubtitleResult join_pieces(const Subtitle& subtitle, const std::vector<size_t>& cuts,
                           std::span<const SubtitleResult> parts, std::string_view source, size_t& source_cursor) {
  std::vector<size_t> starts = {0};
  starts.insert(starts.end(), cuts.begin(), cuts.end());
  // Where each matched piece's run lies in the script: runs follow each other, so the search goes on
  // from the end of the previous one.
  std::vector<size_t> run_at(parts.size(), std::string_view::npos);
  size_t first = std::string_view::npos, last = 0;
  double weighted = 0;
  size_t total = 0;
  for (size_t p = 0; p < parts.size(); ++p) {
    const size_t from = starts[p];
    const size_t to = p + 1 < starts.size() ? starts[p + 1] : subtitle.text.size();
    const size_t chars = std::max<size_t>(1, prepare_subtitle(std::string_view(subtitle.text).substr(from, to - from)).size());
    weighted += parts[p].confidence * static_cast<double>(chars);
    total += chars;
    if (!parts[p].matched || parts[p].source_text.empty()) continue;
    size_t at = source.find(parts[p].source_text, source_cursor);
    if (at == std::string_view::npos) at = source.find(parts[p].source_text);
    if (at == std::string_view::npos) continue;
    run_at[p] = at;
    source_cursor = at + parts[p].source_text.size();
    first = std::min(first, at);
    last = std::max(last, source_cursor);
  }

  SubtitleResult r;
  r.index = subtitle.index;
  r.confidence = total == 0 ? 0 : std::clamp(weighted / static_cast<double>(total), 0.0, 1.0);
  r.matched = first != std::string_view::npos && r.confidence >= 0.45;
  if (!r.matched) return unaligned_result(subtitle, kNoteUnmatched);
  r.source_text = std::string(source.substr(first, last - first));
  for (size_t p = 0; p < parts.size(); ++p) {
    const size_t from = starts[p];
    const size_t to = p + 1 < starts.size() ? starts[p + 1] : subtitle.text.size();
    if (run_at[p] == std::string_view::npos) {
      r.corrected_text += subtitle.text.substr(from, to - from);
      continue;
    }
    r.corrected_text += parts[p].corrected_text;
    for (DiffItem d : parts[p].diffs) {
      d.pos_sub += from;
      d.pos_src += run_at[p] - first;
      r.diffs.push_back(std::move(d));
    }
  }
  r.note = note_for(r.matched, r.confidence);
  return r;
}

}  // namespace

std::vector<SubtitleResult> run_robust_align_bounded(std::span<const Subtitle> subtitles, std::string_view source,
                                                     bool flag_punct, AlignProgress* progress) {
  std::vector<std::vector<size_t>> cuts(subtitles.size());
  bool any = false;
  for (size_t k = 0; k < subtitles.size(); ++k) {
    cuts[k] = piece_cuts(subtitles[k].text);
    any = any || !cuts[k].empty();
  }
  if (!any) return run_robust_align(subtitles, source, flag_punct, progress);

  // Every piece is a subtitle of its own for the run.
  std::vector<Subtitle> pieces;
  for (size_t k = 0; k < subtitles.size(); ++k) {
    size_t from = 0;
    for (size_t to : cuts[k]) {
      pieces.push_back({subtitles[k].index, subtitles[k].start_ms, subtitles[k].end_ms, subtitles[k].text.substr(from, to - from)});
      from = to;
    }
    pieces.push_back({subtitles[k].index, subtitles[k].start_ms, subtitles[k].end_ms, subtitles[k].text.substr(from)});
  }
  const std::vector<SubtitleResult> parts = run_robust_align(pieces, source, flag_punct, progress);

  std::vector<SubtitleResult> results;
  results.reserve(subtitles.size());
  size_t next = 0, cursor = 0;
  for (size_t k = 0; k < subtitles.size(); ++k) {
    const size_t count = cuts[k].size() + 1;
    const std::span<const SubtitleResult> mine(parts.data() + next, count);
    next += count;
    if (count == 1) {
      results.push_back(mine[0]);
      if (mine[0].matched && !mine[0].source_text.empty()) {
        const size_t at = source.find(mine[0].source_text, cursor);
        if (at != std::string_view::npos) cursor = at + mine[0].source_text.size();
      }
      continue;
    }
    results.push_back(join_pieces(subtitles[k], cuts[k], mine, source, cursor));
  }
  return results;
}

}  // namespace lintora::align
