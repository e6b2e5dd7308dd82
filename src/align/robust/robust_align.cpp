// Robust run: prepare, place every subtitle globally, partition by the placed ones, refine the
// boundaries as the plain engine does with the robust step costs, then match each placed line in a
// run that respects the script's paragraphs and its neighbours, and weigh how sure that run is.
#include "align/robust/robust_align.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

#include "align/exact/align_engine.h"
#include "align/kernels/dp_core.h"
#include "align/robust/robust_chars.h"
#include "align/robust/robust_evidence.h"
#include "align/robust/robust_place.h"
#include "align/utf8.h"

namespace lintora::inline align {

namespace {

constexpr size_t kSnap = 5;      // unmatched characters this close to a range edge may join the line
constexpr size_t kGapSlack = 3;  // a left-out line fills a gap within this many characters of its length

// brk[p]: the source breaks its line between folded positions p − 1 and p (a paragraph end).
std::vector<bool> paragraph_breaks(const NormalizedText& t) {
  const size_t ls = t.folded.size();
  std::vector<bool> brk(ls + 1, false);
  for (size_t p = 1; p < ls; ++p) {
    // A line end is never a byte inside a character's UTF-8 sequence, so the scan may start at its
    // second byte.
    for (size_t at = t.offsets[p - 1] + 1; at < t.offsets[p]; ++at) {
      const char c = t.text[at];
      if (c == '\n' || c == '\r') {
        brk[p] = true;
        break;
      }
    }
  }
  return brk;
}

bool any_break(const std::vector<bool>& brk, size_t from, size_t to) {  // some brk[q], from <= q < to
  for (size_t q = from; q < to && q < brk.size(); ++q)
    if (brk[q]) return true;
  return false;
}

// How a punctuation mark of the script (as written, not folded) binds: opening marks (quotes,
// brackets, book-title marks) belong to the text after them, straight quotes to either side, every
// other mark to the text before it.
enum class MarkSide { kNone, kBefore, kAfter, kEither };

MarkSide mark_side(const PreparedSource& src, size_t p) {
  if (!is_robust_punct(src.text.folded[p])) return MarkSide::kNone;
  static constexpr std::u32string_view kOpening = U"“‘（《「『【〔〖〈〘〚｛［([{<";
  const char32_t c = decode_utf8_at(src.text.text, src.text.offsets[p]).code;
  if (c == U'"' || c == U'\'' || c == U'＂' || c == U'＇') return MarkSide::kEither;
  return kOpening.find(c) != std::u32string_view::npos ? MarkSide::kAfter : MarkSide::kBefore;
}

// A run [s, e) without the marks at its start that end the text before it, and without the marks at its
// end that open the text after it: a line never begins with the previous sentence's 。. A run of
// punctuation alone stays as it is.
std::pair<size_t, size_t> trim_foreign_marks(const PreparedSource& src, size_t s, size_t e) {
  size_t a = s, z = e;
  while (a < z && mark_side(src, a) == MarkSide::kBefore) ++a;
  while (z > a && mark_side(src, z - 1) == MarkSide::kAfter) --z;
  if (a == z) return {s, e};
  return {a, z};
}

// The content characters (not robust punctuation) of the source in [from, to).
size_t content_between(const PreparedSource& src, size_t from, size_t to) {
  size_t count = 0;
  for (size_t q = from; q < to; ++q) count += is_robust_punct(src.text.folded[q]) ? 0 : 1;
  return count;
}

struct Fit {
  size_t start = 0, end = 0;  // absolute source positions
  bool found = false;
  size_t from = 0, to = 0;    // the range searched
};

Fit fit_in(const PreparedSubtitle& sub, const PreparedSource& src, size_t a, size_t b, DpWorkspace& ws) {
  if (sub.size() == 0 || b <= a) return {};
  const FitMatch m = ws.fit_row(sub.view(), src.view(a, b)).best_within(b - a);
  return {a + m.start, a + m.end, m.end > m.start, a, b};
}

// The line's content characters that the fitting search left unpaired before its run: it leaves an
// edge character out rather than pair it with an unrelated one, and such characters stand for script
// characters next to the run.
size_t unpaired_head(const PreparedSubtitle& sub, const PreparedSource& src, const Fit& f, DpWorkspace& ws) {
  const Alignment al = ws.align(sub.view(), src.view(f.start, f.end));
  size_t head = 0;
  for (const AlignOp& op : al.ops) {
    if (op.src_ch != kNoChar) break;
    head += is_robust_punct(op.sub_ch) ? 0 : 1;
  }
  return head;
}

// Moves each inner boundary to where the script shows it. Characters that neither neighbouring fit
// matched stand first for the lines' own unpaired edge characters (the earlier line's last ones, the
// later line's first ones); the rest go to the earlier line (recognisers lose the end of an
// utterance more often than its start). A paragraph end or a punctuation run between them wins.
// Returns the fits it made, each with the range it searched.
std::vector<Fit> place_leftovers(const PreparedSource& src, const std::vector<bool>& brk,
                                 std::span<const PreparedSubtitle> placed, std::vector<size_t>& b, DpWorkspace& ws) {
  const size_t m = placed.size();
  const size_t ls = src.size();
  std::vector<Fit> fits(m);
  for (size_t k = 0; k < m; ++k) fits[k] = fit_in(placed[k], src, b[k], std::min(ls, b[k + 1]), ws);
  for (size_t k = 1; k < m; ++k) {
    if (!fits[k - 1].found || !fits[k].found) continue;
    const size_t x = fits[k - 1].end, y = fits[k].start;
    if (x >= y) continue;
    // The later line claims what its own first characters pair with: aligned end to end with the
    // leftover and its run, the script characters it leaves unpaired at the start are not its own.
    size_t claim = 0;
    if (content_between(src, x, y) == 0) {
      // punctuation alone: the paragraph end or the punctuation run below places the boundary
    } else if (y - x > 2 * placed[k].size()) {
      claim = unpaired_head(placed[k], src, fits[k], ws);
    } else {
      const Alignment al = ws.align(placed[k].view(), src.view(x, fits[k].end));
      size_t unpaired = 0;
      for (const AlignOp& op : al.ops) {
        if (op.sub_ch != kNoChar) break;
        ++unpaired;
      }
      claim = content_between(src, x + unpaired, y);
    }
    size_t split = y;
    for (size_t claimed = 0; split > x && claimed < claim; --split)
      claimed += is_robust_punct(src.text.folded[split - 1]) ? 0 : 1;
    for (size_t q = x + 1; q <= y; ++q) {
      if (brk[q]) {
        split = q;  // the first paragraph end: what follows it starts the later line's paragraph
        break;
      }
    }
    if (!any_break(brk, x + 1, y + 1)) {
      for (size_t q = x; q < y; ++q) {
        if (!is_robust_punct(src.text.folded[q])) continue;
        while (q < y && is_robust_punct(src.text.folded[q])) ++q;
        split = q;
        break;
      }
    }
    if (split > b[k - 1] && split < b[k + 1]) b[k] = split;
  }
  return fits;
}

struct LineRun {
  bool aligned = false;
  size_t start = 0, end = 0;
  LineEvidence evidence;
  bool has_equal = false;
};

}  // namespace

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
  std::vector<size_t> b = refine_bounds(src, placed, part.bounds, ws, progress);
  const std::vector<bool> brk = paragraph_breaks(src.text);
  const std::vector<Fit> fits = place_leftovers(src, brk, placed, b, ws);

  const size_t ls = src.size();
  const size_t m = part.placed.size();
  std::vector<LineRun> runs(m);
  // Moves an aligned line's run over punctuation only: its differences and its confidence stay.
  auto extend_run = [&](size_t k, size_t s, size_t e) {
    SubtitleResult& r = results[part.placed[k]];
    SubtitleResult moved = align_to_run(subtitles[part.placed[k]], placed[k], src, s, e, flag_punct, ws);
    moved.confidence = r.confidence;
    moved.matched = r.matched;
    moved.note = r.note;
    r = std::move(moved);
    runs[k].start = s;
    runs[k].end = e;
  };
  for (size_t k = 0; k < m; ++k) {
    if (progress != nullptr) progress->advance(AlignProgress::kMatch, k, m);
    const size_t i = part.placed[k];
    const PreparedSubtitle& sub = placed[k];
    const size_t a = b[k], z = std::min(ls, b[k + 1]);
    if (sub.size() == 0) {
      results[i] = unaligned_result(subtitles[i], kNoteEmptySubtitle);
      continue;
    }
    if (z <= a) {
      results[i] = unaligned_result(subtitles[i], kNoteEmptyRange);
      continue;
    }
    const Fit f = fits[k].from == a && fits[k].to == z && fits[k].found ? fits[k] : fit_in(sub, src, a, z, ws);
    // Unmatched characters at an edge join the line only when the neighbour on that side was read
    // (so they are not script that nobody read) and no paragraph end lies between them and the line.
    const bool left_read = i == 0 || (k > 0 && part.placed[k - 1] == i - 1);
    const bool right_read = i + 1 == n || (k + 1 < m && part.placed[k + 1] == i + 1);
    size_t s = f.start - a < kSnap && left_read && !any_break(brk, a + 1, f.start + 1) ? a : f.start;
    size_t e = z - f.end < kSnap && right_read && !any_break(brk, f.end, z) ? z : f.end;
    if (e <= s) {
      results[i] = unaligned_result(subtitles[i], kNoteEmptyMatch);
      continue;
    }
    const size_t snapped = s;
    std::tie(s, e) = trim_foreign_marks(src, s, e);
    // The marks that end the text before the run go to the line that run belongs to.
    if (s > snapped && k > 0 && runs[k - 1].aligned && runs[k - 1].end == snapped) extend_run(k - 1, runs[k - 1].start, s);
    Alignment al;
    SubtitleResult r = align_to_run(subtitles[i], sub, src, s, e, flag_punct, ws, &al);
    // A run that crosses a paragraph end keeps only the side the line's own characters match.
    const size_t s0 = s, e0 = e;
    for (size_t q = s + 1; q < e; ++q) {
      if (!brk[q]) continue;
      size_t before = 0, after = 0;
      for (const AlignOp& op : al.ops) {
        if (op.sub_ch == kNoChar || op.src_ch == kNoChar || robust_key(op.sub_ch) != robust_key(op.src_ch)) continue;
        (s + op.src_idx < q ? before : after) += 1;
      }
      if (before == 0 && after > 0) s = q;
      else if (after == 0 && before > 0) e = q;
    }
    if (s != s0 || e != e0) r = align_to_run(subtitles[i], sub, src, s, e, flag_punct, ws, &al);
    runs[k].aligned = true;
    runs[k].start = s;
    runs[k].end = e;
    runs[k].evidence = weigh_differences(al.ops);
    runs[k].has_equal = equal_count(al.ops) >= 1;
    results[i] = std::move(r);
  }

  // How sure each run is: firmly placed when both neighbours were read and their runs join it
  // without a gap of script that no line holds (at the programme's edges, the script's edge).
  std::vector<bool> matched(m);
  for (size_t k = 0; k < m; ++k) matched[k] = results[part.placed[k]].matched;
  for (size_t k = 0; k < m; ++k) {
    if (!runs[k].aligned) continue;
    const size_t i = part.placed[k];
    auto joins = [&](size_t other_k, size_t from, size_t to) {
      return runs[other_k].aligned && matched[other_k] && content_between(src, from, to) == 0;
    };
    const bool left = i == 0 ? content_between(src, 0, runs[k].start) == 0
                             : k > 0 && part.placed[k - 1] == i - 1 && joins(k - 1, runs[k - 1].end, runs[k].start);
    const bool right = i + 1 == n ? content_between(src, runs[k].end, ls) == 0
                                  : k + 1 < m && part.placed[k + 1] == i + 1 && joins(k + 1, runs[k].end, runs[k + 1].start);
    // The programme's start or end stands in for a neighbour only beside a neighbour that joins.
    const bool firm = left && right && n > 1;
    SubtitleResult& r = results[i];
    r.confidence = evidence_confidence(runs[k].evidence, firm);
    r.matched = r.confidence >= 0.45 && runs[k].has_equal;
    r.note = note_for(r.matched, r.confidence);
  }

  // A single line that placement left out between two read neighbours, where the script between
  // their runs is about as long as the line: it was read from there when its differences are a
  // recogniser's (mostly alike in sound or shape). An ad-lib in that place shares too little.
  for (size_t k = 0; k + 1 < m; ++k) {
    const size_t i = part.placed[k] + 1;
    if (part.placed[k + 1] != i + 1 || !runs[k].aligned || !runs[k + 1].aligned || !matched[k] || !matched[k + 1])
      continue;
    const PreparedSubtitle& sub = subs[i];  // not placed, so still here
    const size_t length = content_length({sub.text.folded.data(), sub.size()});
    if (length == 0 || runs[k + 1].start <= runs[k].end) continue;
    // The marks that end the earlier line's sentence are its own, an opening mark the later line's.
    const auto [from, to] = trim_foreign_marks(src, runs[k].end, runs[k + 1].start);
    if (to <= from) continue;
    const size_t gap = content_between(src, from, to);
    if (gap + kGapSlack < length || gap > length + kGapSlack) continue;
    Alignment al;
    SubtitleResult r = align_to_run(subtitles[i], sub, src, from, to, flag_punct, ws, &al);
    const LineEvidence ev = weigh_differences(al.ops);
    if (!recogniser_like(ev) || equal_count(al.ops) == 0) continue;
    r.confidence = evidence_confidence(ev, true);
    r.matched = r.confidence >= 0.45;
    r.note = note_for(r.matched, r.confidence);
    results[i] = std::move(r);
    if (from > runs[k].end) extend_run(k, runs[k].start, from);
    if (to < runs[k + 1].start) extend_run(k + 1, to, runs[k + 1].end);
  }
  return results;
}

}  // namespace lintora::inline align
