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
constexpr size_t kLooseJoin = 2; // script characters left unread between two runs that still join them
constexpr double kSure = 0.8;    // the confidence the default selection takes
constexpr size_t kMaxGapRun = 4; // the most lines in a row that share out the script between two neighbours
constexpr double kUnmarkedSplit = 0.1;  // what an end the script does not mark costs a shared-out part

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

// The line's content characters that the fitting search left unpaired before its run (or after it):
// it leaves an edge character out rather than pair it with an unrelated one, and such characters
// stand for script characters next to the run (a substituted word at the line's edge).
size_t unpaired_edge(const PreparedSubtitle& sub, const PreparedSource& src, const Fit& f, bool at_end,
                     DpWorkspace& ws) {
  const Alignment al = ws.align(sub.view(), src.view(f.start, f.end));
  size_t count = 0;
  auto visit = [&](const AlignOp& op) {
    if (op.src_ch != kNoChar) return false;
    count += is_robust_punct(op.sub_ch) ? 0 : 1;
    return true;
  };
  if (at_end) {
    for (auto it = al.ops.rbegin(); it != al.ops.rend() && visit(*it); ++it) {
    }
  } else {
    for (auto it = al.ops.begin(); it != al.ops.end() && visit(*it); ++it) {
    }
  }
  return count;
}

// The position after `count` content characters of the source from `from` on (never past `to`).
size_t after_content(const PreparedSource& src, size_t from, size_t to, size_t count) {
  size_t q = from;
  for (size_t seen = 0; q < to && seen < count; ++q) seen += is_robust_punct(src.text.folded[q]) ? 0 : 1;
  return q;
}

// The position before `count` content characters of the source that end at `to` (never before `from`).
size_t before_content(const PreparedSource& src, size_t from, size_t to, size_t count) {
  size_t q = to;
  for (size_t seen = 0; q > from && seen < count; --q) seen += is_robust_punct(src.text.folded[q - 1]) ? 0 : 1;
  return q;
}

// The range each placed line may take: [lo[k], hi[k]).
struct LineRanges {
  std::vector<size_t> lo, hi;
};

// Hands the script between two neighbouring fits to the lines. A line's own unpaired edge characters
// claim as many script characters beside its run (a substituted word at its edge). What the script
// separates from the earlier line (a punctuation run or a paragraph end lies between them) goes to the
// later line: recognisers often lose the first words of an utterance; what a paragraph end separates
// from the later line stays in the earlier one's paragraph. The rest is left unattached, unread: a
// word the script runs on with belongs to neither line for sure. Punctuation alone between
// the fits is split after its first run, or at a paragraph end.
// Returns the fits it made, each with the range it searched.
std::vector<Fit> place_leftovers(const PreparedSource& src, const std::vector<bool>& brk,
                                 std::span<const PreparedSubtitle> placed, const std::vector<size_t>& b,
                                 LineRanges& ranges, DpWorkspace& ws) {
  const size_t m = placed.size();
  const size_t ls = src.size();
  std::vector<Fit> fits(m);
  ranges.lo.assign(m, 0);
  ranges.hi.assign(m, 0);
  if (m == 0 || b.size() < m + 1) return fits;  // nothing placed: no bounds either
  for (size_t k = 0; k < m; ++k) {
    ranges.lo[k] = b[k];
    ranges.hi[k] = b[k + 1];
  }
  for (size_t k = 0; k < m; ++k) fits[k] = fit_in(placed[k], src, b[k], std::min(ls, b[k + 1]), ws);
  auto is_mark = [&](size_t q) { return is_robust_punct(src.text.folded[q]); };
  for (size_t k = 1; k < m; ++k) {
    if (!fits[k - 1].found || !fits[k].found) continue;
    const size_t x = fits[k - 1].end, y = fits[k].start;
    if (x >= y) continue;
    if (content_between(src, x, y) == 0) {
      size_t split = y;
      for (size_t q = x + 1; q <= y; ++q) {
        if (brk[q]) {
          split = q;  // the first paragraph end: what follows it starts the later line's paragraph
          break;
        }
      }
      if (!any_break(brk, x + 1, y + 1)) {
        for (size_t q = x; q < y; ++q) {
          if (!is_mark(q)) continue;
          while (q < y && is_mark(q)) ++q;
          split = q;
          break;
        }
      }
      if (split > b[k - 1] && split < b[k + 1]) ranges.hi[k - 1] = ranges.lo[k] = split;
      continue;
    }
    // Where the script separates the leftover from the earlier line: [cut, sep) is the separator.
    size_t cut = y, sep = y;
    // the earlier line already ends where the script's sentence or paragraph ends
    const bool ended = is_mark(x - 1) || brk[x];
    if (ended) cut = sep = x;
    bool paragraph = false;  // the separator is a paragraph end
    for (size_t q = x; q <= y && !ended; ++q) {
      if (brk[q] && q > x) {  // a paragraph end right before the later line's run counts too
        cut = sep = q;
        paragraph = true;
        break;
      }
      if (q == y) break;
      if (is_mark(q)) {
        cut = q;
        while (q < y && is_mark(q)) ++q;
        sep = q;
        // a paragraph end inside or right after the marks: the later line starts there
        for (size_t r = cut + 1; r <= sep && r < y; ++r) {
          if (brk[r]) {
            sep = r;
            paragraph = true;
          }
        }
        break;
      }
    }
    const size_t tail = unpaired_edge(placed[k - 1], src, fits[k - 1], true, ws);
    const size_t head = unpaired_edge(placed[k], src, fits[k], false, ws);
    const size_t own = content_between(src, x, cut);  // leftover content the script runs on with
    size_t hi = after_content(src, x, cut, std::min(tail, own));
    // The earlier line read its words up to the separator: nothing is left before it, or its own
    // unpaired last characters stand for about that much (a long word heard as a short one).
    // A paragraph end keeps what comes before it in the earlier line's paragraph.
    if (own == 0 || paragraph || (cut < y && tail > 0 && own <= 2 * tail + 1)) hi = sep;
    size_t lo = sep;
    if (cut == y) {
      // No separator: each line takes what its own unpaired edge characters stand for; when only one
      // of them has such characters, they stand for a word about that long (heard shorter or longer).
      if (head == 0 && tail > 0 && own <= 2 * tail + 1) hi = y;
      lo = std::max(hi, before_content(src, hi, y, tail == 0 && head > 0 && own <= 2 * head + 1 ? own : head));
    }
    // Past the separator, the earlier line's unpaired last characters stand for the script's words
    // there when the later line starts exactly where its own first characters are (it claims none).
    const size_t after = content_between(src, sep, y);
    if (cut < y && hi == sep && head == 0 && tail > 0 && after > 0 && after <= 2 * tail + 1 && !ended) hi = lo = y;
    if (hi > b[k - 1] && hi <= lo && lo < b[k + 1]) {
      ranges.hi[k - 1] = hi;
      ranges.lo[k] = lo;
    }
  }
  return fits;
}

// A run [s, e) that crosses a paragraph end keeps only the side the line's own characters match
// (ops: the line aligned with the run).
std::pair<size_t, size_t> paragraph_side(const std::vector<bool>& brk, std::span<const AlignOp> ops, size_t s, size_t e) {
  const size_t s0 = s;
  for (size_t q = s + 1; q < e; ++q) {
    if (!brk[q]) continue;
    size_t before = 0, after = 0;
    for (const AlignOp& op : ops) {
      if (op.sub_ch == kNoChar || op.src_ch == kNoChar || robust_key(op.sub_ch) != robust_key(op.src_ch)) continue;
      (s0 + op.src_idx < q ? before : after) += 1;
    }
    if (before == 0 && after > 0) s = q;
    else if (after == 0 && before > 0) e = q;
  }
  return {s, e};
}

struct LineRun {
  bool aligned = false;
  size_t start = 0, end = 0;
  LineEvidence evidence;
  bool has_equal = false;
  bool sure_start = false, sure_end = false;  // the run's first (last) content character equals the line's
};

// Whether the first (from_end: last) pair of content characters of an alignment is equal by the robust
// key and no content character of either side lies before it: the run's edge is where the line's is.
bool edge_is_exact(std::span<const AlignOp> ops, bool from_end) {
  const size_t n = ops.size();
  for (size_t x = 0; x < n; ++x) {
    const AlignOp& op = ops[from_end ? n - 1 - x : x];
    const bool sub_mark = op.sub_ch == kNoChar || is_robust_punct(op.sub_ch);
    const bool src_mark = op.src_ch == kNoChar || is_robust_punct(op.src_ch);
    if (sub_mark && src_mark) continue;
    return op.sub_ch != kNoChar && op.src_ch != kNoChar && robust_key(op.sub_ch) == robust_key(op.src_ch);
  }
  return false;
}

// How sure the script between two exactly located neighbours is the text of the line read there:
// the neighbours' placement stands for a part, the rest is how much of the line agrees with that
// script (equal characters most, sounds and shapes nearly as much, another character half while
// fewer than the equal and sounding ones, otherwise a quarter: a rewording) and how
// close their lengths are. A line that shares neither an equal character nor a sound with it is no
// reading of it, whatever the lengths.
constexpr double kNeighbourShare = 0.3;
constexpr double kAgreementShare = 0.4;
constexpr double kLengthShare = 0.3;

double gap_confidence(const LineEvidence& ev, size_t gap_content) {
  const double longer = static_cast<double>(std::max<size_t>({ev.content, gap_content, 1}));
  const double line = static_cast<double>(std::max<size_t>(ev.content, 1));
  const double agree = static_cast<double>(ev.equal) + 0.9 * static_cast<double>(ev.sound) +
                       0.8 * static_cast<double>(ev.look_alike + ev.transliterated) +
                       (ev.other < ev.equal + ev.sound ? 0.5 : 0.25) * static_cast<double>(ev.other);
  const double ratio = static_cast<double>(std::min(ev.content, gap_content)) / longer;
  // agreement over the line's own characters: script words it dropped count in the length ratio
  double conf = kNeighbourShare + kAgreementShare * std::min(1.0, agree / line) + kLengthShare * ratio;
  conf = std::max(conf, evidence_confidence(ev, true));
  if (ev.equal + ev.sound == 0) conf = std::min(conf, 0.6);
  return std::clamp(conf, 0.0, 1.0);
}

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
  LineRanges ranges;
  const std::vector<Fit> fits = place_leftovers(src, brk, placed, b, ranges, ws);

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
    const size_t a = ranges.lo[k], z = std::min(ls, ranges.hi[k]);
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
    const size_t s0 = s, e0 = e;
    std::tie(s, e) = paragraph_side(brk, al.ops, s, e);
    if (s != s0 || e != e0) r = align_to_run(subtitles[i], sub, src, s, e, flag_punct, ws, &al);
    runs[k].aligned = true;
    runs[k].start = s;
    runs[k].end = e;
    runs[k].evidence = weigh_differences(al.ops);
    // digits equal to the script's numerals count as equal characters
    runs[k].has_equal = runs[k].evidence.equal >= 1;
    runs[k].sure_start = edge_is_exact(al.ops, false);
    runs[k].sure_end = edge_is_exact(al.ops, true);
    results[i] = std::move(r);
  }

  // How sure each run is: firmly placed when both neighbours were read and their runs join it, or
  // leave between them at most a dropped word of script that no line holds (at the programme's edges,
  // the script's edge).
  std::vector<bool> matched(m);
  for (size_t k = 0; k < m; ++k) matched[k] = results[part.placed[k]].matched;
  for (size_t k = 0; k < m; ++k) {
    if (!runs[k].aligned) continue;
    const size_t i = part.placed[k];
    auto joins = [&](size_t other_k, size_t from, size_t to) {
      return runs[other_k].aligned && matched[other_k] && (to <= from || content_between(src, from, to) <= kLooseJoin);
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

  // A line between two neighbours located exactly (read, sure, and their runs' facing edges equal to
  // their own) that placement left out or could not place surely: the script between the neighbours
  // is what it read. It takes that script as its proposal, with a confidence from that evidence; one
  // that stays short of sure keeps the proposal for review.
  std::vector<size_t> k_of(n, m);
  for (size_t k = 0; k < m; ++k) k_of[part.placed[k]] = k;
  auto exact_neighbour = [&](size_t k) {
    return k < m && runs[k].aligned && results[part.placed[k]].matched && results[part.placed[k]].confidence >= kSure;
  };
  for (size_t i = 1; i + 1 < n; ++i) {
    const size_t kl = k_of[i - 1], kr = k_of[i + 1], ki = k_of[i];
    if (!exact_neighbour(kl) || !exact_neighbour(kr) || !runs[kl].sure_end || !runs[kr].sure_start) continue;
    if (results[i].matched && results[i].confidence >= kSure) continue;
    const PreparedSubtitle& sub = ki < m ? placed[ki] : subs[i];  // a placed line was moved into `placed`
    const size_t length = content_length({sub.text.folded.data(), sub.size()});
    if (length == 0 || runs[kr].start <= runs[kl].end) continue;
    // The marks that end the earlier line's sentence are its own, an opening mark the later line's.
    auto [from, to] = trim_foreign_marks(src, runs[kl].end, runs[kr].start);
    if (to <= from) continue;
    Alignment al;
    SubtitleResult r = align_to_run(subtitles[i], sub, src, from, to, flag_punct, ws, &al);
    // a paragraph end inside: the proposal is the paragraph the line's characters are in
    const auto [pf, pt] = paragraph_side(brk, al.ops, from, to);
    if (pf != from || pt != to) {
      std::tie(from, to) = trim_foreign_marks(src, pf, pt);
      if (to <= from) continue;
      r = align_to_run(subtitles[i], sub, src, from, to, flag_punct, ws, &al);
    }
    const size_t gap = content_between(src, from, to);
    if (gap == 0 || gap > 2 * length + kGapSlack || length > 2 * gap + kGapSlack) continue;
    const LineEvidence ev = weigh_differences(al.ops);
    r.confidence = gap_confidence(ev, gap);
    // short of sure, the proposal is shown for review but the line is not taken as placed
    r.matched = r.confidence >= kSure && ev.equal + ev.sound >= 1;
    r.note = note_for(r.matched, r.confidence);
    results[i] = std::move(r);
    if (ki < m) {
      runs[ki].start = from;
      runs[ki].end = to;
    }
    // the neighbours take the marks beside the proposal, never words
    if (from > runs[kl].end && content_between(src, runs[kl].end, from) == 0) extend_run(kl, runs[kl].start, from);
    if (to < runs[kr].start && content_between(src, to, runs[kr].start) == 0) extend_run(kr, to, runs[kr].end);
  }

  // A few such lines in a row: the script between the neighbours is shared out in reading order,
  // each line's part about as long as the line, its end moved to a punctuation run or a paragraph end
  // close by. A part
  // whose end the script does not mark is less sure.
  auto sure_line = [&](size_t i) { return results[i].matched && results[i].confidence >= kSure; };
  for (size_t i = 1; i + 2 < n; ++i) {
    if (sure_line(i) || sure_line(i + 1)) continue;
    size_t j = i + 2;  // the first line after the run
    while (j < n && j - i < kMaxGapRun && !sure_line(j)) ++j;
    if (j >= n || !sure_line(j)) continue;
    const size_t kl = k_of[i - 1], kr = k_of[j];
    if (!exact_neighbour(kl) || !exact_neighbour(kr) || !runs[kl].sure_end || !runs[kr].sure_start) continue;
    if (runs[kr].start <= runs[kl].end) continue;
    auto line_of = [&](size_t x) -> const PreparedSubtitle& { return k_of[x] < m ? placed[k_of[x]] : subs[x]; };
    size_t total = 0;
    for (size_t x = i; x < j; ++x) total += content_length({line_of(x).text.folded.data(), line_of(x).size()});
    const auto [from, to] = trim_foreign_marks(src, runs[kl].end, runs[kr].start);
    if (to <= from || total == 0) continue;
    const size_t gap = content_between(src, from, to);
    if (gap == 0 || gap > 2 * total + kGapSlack || total > 2 * gap + kGapSlack) continue;
    size_t cur = from, rest_gap = gap, rest_lines = total;
    bool cur_marked = true;  // the part's start is the neighbour's exact edge or a punctuation run's end
    for (size_t x = i; x < j; ++x) {
      const PreparedSubtitle& sub = line_of(x);
      const size_t length = content_length({sub.text.folded.data(), sub.size()});
      size_t end = to;
      bool end_marked = true;
      if (x + 1 < j) {
        const size_t want = rest_lines == 0 ? 0 : (rest_gap * length + rest_lines / 2) / rest_lines;
        end = after_content(src, cur, to, want);
        end_marked = false;
        // the nearest end of a punctuation run within a few characters
        for (size_t d = 0; d <= kGapSlack && !end_marked; ++d) {
          for (size_t q : {end + d, end >= d ? end - d : cur}) {
            if (q <= cur || q >= to) continue;
            const bool mark_end = is_robust_punct(src.text.folded[q - 1]) && !is_robust_punct(src.text.folded[q]);
            if (!mark_end && !brk[q]) continue;
            end = q;
            end_marked = true;
            break;
          }
        }
      }
      const size_t part = content_between(src, cur, end);
      rest_gap -= std::min(rest_gap, part);
      rest_lines -= std::min(rest_lines, length);
      const auto [s0, e0] = trim_foreign_marks(src, cur, end);
      const bool marked = cur_marked && end_marked;
      cur = end;
      cur_marked = end_marked;
      if (length == 0 || part == 0 || e0 <= s0) continue;
      Alignment al;
      SubtitleResult r = align_to_run(subtitles[x], sub, src, s0, e0, flag_punct, ws, &al);
      const LineEvidence ev = weigh_differences(al.ops);
      r.confidence = std::max(0.0, gap_confidence(ev, part) - (marked ? 0.0 : kUnmarkedSplit));
      r.matched = r.confidence >= kSure && ev.equal + ev.sound >= 1;
      r.note = note_for(r.matched, r.confidence);
      results[x] = std::move(r);
    }
    i = j;
  }
  return results;
}

}  // namespace lintora::inline align
