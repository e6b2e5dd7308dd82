// The five stages of an alignment run. Positions count folded characters throughout.
#include "align/exact/align_engine.h"

#include <algorithm>
#include <optional>

#include "align/char_classes.h"
#include "align/diffs.h"
#include "align/markup.h"
#include "align/robust/robust_chars.h"
#include "align/utf8.h"

namespace lintora::inline align {

namespace {

constexpr double kNoScore = 1e9;  // cost of a range that cannot be scored
constexpr size_t kSnap = 5;       // a match this close to a range edge takes the edge

struct RangeScore {
  uint32_t equal = 0;
  double cost = kNoScore;
};

}  // namespace

PreparedSource prepare_source(std::string_view source) {
  // A script may hold the same tags as text (an HTML or Markdown export): skipped like the subtitle's.
  NormalizedText text = normalize_text(source, true);
  ClassedChars chars = classify(text.folded);
  PreparedSource src{std::move(text), std::move(chars), GramIndex({})};
  src.grams = GramIndex(src.text.folded);  // over the characters' final storage
  return src;
}

PreparedSubtitle prepare_subtitle(std::string_view text) {
  NormalizedText n = normalize_text(text, true);
  ClassedChars chars = classify(n.folded);
  return PreparedSubtitle{std::move(n), std::move(chars)};
}

namespace {

constexpr size_t kMaxAnchors = 4;

// Buffers of the anchor search, kept from one subtitle to the next.
struct AnchorScratch {
  struct Cluster {
    size_t first;
    size_t count;
  };
  std::vector<size_t> candidates;
  std::vector<Cluster> clusters;
};

// The anchors of find_anchors into `anchors`; returns how many (at most four).
size_t anchors_into(const PreparedSource& src, std::span<const char32_t> sub, size_t cursor, AnchorScratch& scratch,
                    size_t (&anchors)[kMaxAnchors]) {
  const size_t length = sub.size();
  if (length < GramIndex::kGram) return 0;
  const size_t low = cursor >= 8 ? cursor - 8 : 0;
  const size_t high = cursor + std::max<size_t>(4 * length, 120);
  // The candidates: every position in the window where one of the grams of the first twelve
  // characters stands, ascending and each once.
  const char32_t* grams[12 - GramIndex::kGram + 1];
  const size_t count = std::min<size_t>(length, 12) - GramIndex::kGram + 1;
  for (size_t k = 0; k < count; ++k) grams[k] = sub.data() + k;
  std::vector<size_t>& candidates = scratch.candidates;
  candidates.clear();
  src.grams.find_any(std::span(grams, count), low, high, candidates);
  if (candidates.empty()) return 0;

  auto& clusters = scratch.clusters;
  clusters.clear();
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (k == 0 || candidates[k] - candidates[k - 1] >= 25) {
      clusters.push_back({candidates[k], 1});
    } else {
      ++clusters.back().count;
    }
  }
  const size_t taken = std::min(clusters.size(), kMaxAnchors);
  std::partial_sort(clusters.begin(), clusters.begin() + taken, clusters.end(),
                    [](const AnchorScratch::Cluster& x, const AnchorScratch::Cluster& y) {
                      return x.count != y.count ? x.count > y.count : x.first < y.first;
                    });
  for (size_t k = 0; k < taken; ++k) anchors[k] = clusters[k].first;
  return taken;
}

}  // namespace

std::vector<size_t> find_anchors(const PreparedSource& src, std::span<const char32_t> sub, size_t cursor) {
  AnchorScratch scratch;
  size_t anchors[kMaxAnchors];
  const size_t count = anchors_into(src, sub, cursor, scratch, anchors);
  return std::vector<size_t>(anchors, anchors + count);
}

std::vector<size_t> estimate_starts(const PreparedSource& src, std::span<const PreparedSubtitle> subs,
                                    DpWorkspace& ws, AlignProgress* progress) {
  const size_t ls = src.size();
  std::vector<size_t> starts(subs.size());
  size_t cursor = 0;
  AnchorScratch scratch;
  for (size_t i = 0; i < subs.size(); ++i) {
    if (progress != nullptr) progress->advance(AlignProgress::kLocate, i, subs.size());
    if (i == 0) {  // the first subtitle begins the source, whatever it holds
      starts[0] = 0;
      cursor = 1;
      continue;
    }
    const PreparedSubtitle& sub = subs[i];
    const size_t length = sub.size();
    if (length == 0) {
      starts[i] = cursor;
      continue;
    }
    std::optional<size_t> start;
    size_t anchors[kMaxAnchors];
    const size_t anchor_count = anchors_into(src, sub.text.folded, cursor, scratch, anchors);
    if (anchor_count > 0) {
      // Every anchored window begins at the cursor, so one table over the widest window holds
      // the fitting search of each narrower one in its first columns.
      size_t ends[kMaxAnchors];
      size_t widest = cursor;
      for (size_t k = 0; k < anchor_count; ++k) {
        const size_t a = anchors[k];
        const size_t end = std::min(ls, a + length + 30);
        const bool usable = a >= cursor && cursor < end;
        ends[k] = usable ? end : 0;
        if (usable) widest = std::max(widest, end);
      }
      if (widest > cursor) {
        const FitRow& row = ws.fit_row(sub.view(), src.view(cursor, widest));
        std::optional<double> taken;
        for (size_t k = 0; k < anchor_count; ++k) {
          const size_t end = ends[k];
          if (end == 0) continue;
          FitMatch m = row.best_within(end - cursor);
          if (!taken || m.cost < *taken) {
            taken = m.cost;
            start = cursor + m.start;
          }
        }
      }
    } else {
      const size_t w = std::min(ls, cursor);
      const size_t end = std::min(ls, w + 2 * length + 80);
      if (cursor < end) {
        start = w + ws.fit_row(sub.view(), src.view(w, end)).best_within(end - w).start;
      }
    }
    starts[i] = start.value_or(cursor);
    cursor = std::max(cursor + 1, starts[i]);
  }
  return starts;
}

namespace {

// score_range with a memo. A score depends only on the subtitle and the source run, and one table
// gives the score of every run that shares its start (each end is a column of the table's last
// row). The refinement asks for the same runs again and again: the range right of one boundary is
// the range left of the next, and the second pass repeats the first wherever boundaries stayed.
class RangeScorer {
 public:
  RangeScorer(const PreparedSource& src, std::span<const PreparedSubtitle> subs, DpWorkspace& ws)
      : src_(src), subs_(subs), ws_(ws), memo_(subs.size()) {}

  // Fills ahead, side by side in vector lanes, the tables the first refinement pass asks for when a
  // boundary does not move before its turn: subtitle k from each of b[k] - 1, b[k] and b[k] + 1 on to
  // b[k + 1] + 1. A table asked for later that is not here is filled then, as before. Only where
  // the tables are filled side by side: one at a time, filling ahead gains nothing.
  void prefill(std::span<const size_t> b) {
    if (!ws_.fills_in_lanes()) return;
    const size_t n = subs_.size();
    std::vector<Wanted> wanted;
    std::vector<TablePair> tables;
    constexpr size_t kChunk = 256;  // boundaries whose tables are filled together; bounds the rows kept
    for (size_t from = 1; from < n; from += kChunk) {
      wanted.clear();
      tables.clear();
      fill_ahead(b, from, std::min(n, from + kChunk), wanted, tables);
    }
  }

  // score_range of subtitle k from x to y. A table it fills runs on to `more_to` and leaves the
  // scores of the ends from `more_from` on in the memo.
  RangeScore score(size_t k, size_t x, size_t y, size_t more_from, size_t more_to) {
    const size_t ls = src_.size();
    const PreparedSubtitle& sub = subs_[k];
    if (!(x < ls && sub.size() > 0 && y > x)) return {};
    const size_t end = std::min(y, ls);
    std::vector<Entry>& memo = memo_[k];
    if (memo.capacity() == 0) memo.reserve(16);
    for (const Entry& e : memo) {
      if (e.x == x && e.end == end) return e.score;
    }
    const size_t far = std::max(end, std::min(more_to, ls));
    const FullRow& row = ws_.full_row(sub.view(), src_.view(x, far));
    for (size_t col = std::min(std::max(more_from, x + 1), end); col <= far; ++col) {
      bool known = false;
      for (const Entry& e : memo) known = known || (e.x == x && e.end == col);
      if (!known) memo.push_back({x, col, {row.equal[col - x], row.cost[col - x]}});
    }
    return {row.equal[end - x], row.cost[end - x]};
  }

 private:
  struct Wanted {
    size_t k, x, y, far;
  };

  void fill_ahead(std::span<const size_t> b, size_t from, size_t to, std::vector<Wanted>& wanted,
                  std::vector<TablePair>& tables) {
    const size_t ls = src_.size();
    for (size_t k = from; k < to; ++k) {
      const size_t lo = b[k - 1] + 1;
      const size_t hi = std::max(b[k + 1] == 0 ? 0 : b[k + 1] - 1, lo);
      const size_t c0 = std::clamp(b[k], lo, hi);
      const size_t cands[3] = {c0, std::clamp(c0 - 1, lo, hi), std::clamp(c0 + 1, lo, hi)};
      const size_t y = b[k + 1];
      for (size_t c = 0; c < 3; ++c) {
        const size_t x = cands[c];
        if (c > 0 && (x == cands[0] || (c == 2 && x == cands[1]))) continue;
        if (!(x < ls && subs_[k].size() > 0 && y > x)) continue;
        const size_t far = std::max(std::min(y, ls), std::min(y + 1, ls));
        wanted.push_back({k, x, y, far});
        tables.push_back({subs_[k].view(), src_.view(x, far)});
      }
    }
    ws_.full_rows(tables, rows_);
    for (size_t t = 0; t < wanted.size(); ++t) {
      const Wanted& want = wanted[t];
      std::vector<Entry>& memo = memo_[want.k];
      if (memo.capacity() == 0) memo.reserve(16);
      const size_t end = std::min(want.y, ls);
      for (size_t col = std::min(std::max(want.y - 1, want.x + 1), end); col <= want.far; ++col) {
        memo.push_back({want.x, col, {rows_[t].equal[col - want.x], rows_[t].cost[col - want.x]}});
      }
    }
  }

  struct Entry {
    size_t x, end;
    RangeScore score;
  };
  const PreparedSource& src_;
  std::span<const PreparedSubtitle> subs_;
  DpWorkspace& ws_;
  std::vector<std::vector<Entry>> memo_;  // per subtitle
  std::vector<FullRow> rows_;             // of prefill
};

}  // namespace

std::vector<size_t> refine_boundaries(const PreparedSource& src, std::span<const PreparedSubtitle> subs,
                                      std::span<const size_t> starts, DpWorkspace& ws,
                                      AlignProgress* progress) {
  std::vector<size_t> b(starts.begin(), starts.end());
  b.push_back(src.size());
  return refine_bounds(src, subs, std::move(b), ws, progress);
}

std::vector<size_t> refine_bounds(const PreparedSource& src, std::span<const PreparedSubtitle> subs,
                                  std::vector<size_t> b, DpWorkspace& ws, AlignProgress* progress) {
  const size_t n = subs.size();
  const size_t ls = src.size();
  RangeScorer scorer(src, subs, ws);
  scorer.prefill(b);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 1; k < n; ++k) {
      if (progress != nullptr) progress->advance(AlignProgress::kRefine, pass * n + k, 2 * n);
      const size_t lo = b[k - 1] + 1;
      const size_t hi = std::max(b[k + 1] == 0 ? 0 : b[k + 1] - 1, lo);
      const size_t c0 = std::clamp(b[k], lo, hi);
      const size_t cands[3] = {c0, std::clamp(c0 - 1, lo, hi), std::clamp(c0 + 1, lo, hi)};
      const size_t c_min = std::min({cands[0], cands[1], cands[2]});
      const size_t c_max = std::max({cands[0], cands[1], cands[2]});
      const PreparedSubtitle& sub = subs[k];
      const size_t y = b[k + 1];

      size_t best = c0;
      double best_cost = kNoScore;
      uint32_t best_equal = 0;
      for (const size_t c : cands) {
        // The previous subtitle from b[k-1] to c: the three ends share one table. This subtitle
        // from c to b[k+1]: its table runs one further, for the next boundary's left side.
        const RangeScore l = scorer.score(k - 1, b[k - 1], c, c_min, c_max);
        const RangeScore r = scorer.score(k, c, y, y - 1, y + 1);
        uint32_t equal = l.equal + r.equal;
        if (c + 1 < y && c + 1 < ls && !is_punct(src.text.folded[c]) && sub.size() > 0 &&
            src.text.folded[c + 1] == sub.text.folded[0]) {
          ++equal;
        }
        const double total = l.cost + r.cost;
        if (total < best_cost || (total == best_cost && equal > best_equal)) {
          best = c;
          best_cost = total;
          best_equal = equal;
        }
      }
      b[k] = best;
    }
  }
  return b;
}

double confidence_of(double cost, size_t length) {
  return std::clamp(1.0 - cost / static_cast<double>(length), 0.0, 1.0);
}

std::string note_for(bool matched, double confidence) {
  if (!matched) return kNoteUnmatched;
  if (confidence >= 0.8) return kNoteHigh;
  if (confidence >= 0.55) return kNoteMiddle;
  return kNoteLow;
}

SubtitleResult unaligned_result(const Subtitle& subtitle, const char* note) {
  SubtitleResult r;
  r.index = subtitle.index;
  r.matched = false;
  r.confidence = 0;
  r.corrected_text = subtitle.text;
  r.note = note;
  return r;
}

std::string source_run_text(const PreparedSource& src, size_t s, size_t e) {
  const std::string& text = src.text.text;
  const size_t from = src.text.offsets[s];
  const size_t last = src.text.offsets[e - 1];
  const size_t to = last + text_unit_at(text, last).length;  // the last character's attachments too
  return text.substr(from, to - from);
}

std::string lay_out_on_lines(std::string_view subtitle_text, std::string_view source_text) {
  std::vector<size_t> counts(1, 0);
  for (size_t at = 0; at < subtitle_text.size();) {
    const TextUnit u = text_unit_at(subtitle_text, at);
    at += u.length;
    if (u.code == U'\n') {
      counts.push_back(0);
    } else if (u.counts) {
      ++counts.back();
    }
  }
  size_t total = 0;
  for (size_t c : counts) total += c;
  if (counts.size() < 2 || total == 0) return std::string(source_text);

  std::string out;
  out.reserve(source_text.size() + counts.size());
  size_t line = 0, fill = 0;
  for (size_t at = 0; at < source_text.size();) {
    const TextUnit u = text_unit_at(source_text, at);
    std::string_view bytes = source_text.substr(at, u.length);
    at += u.length;
    if (u.counts) {
      // The last line is never closed; a line counted 0 is never full either.
      if (counts[line] >= 1 && fill >= counts[line] && line + 1 < counts.size()) {
        out.push_back('\n');
        ++line;
        fill = 0;
      }
      ++fill;
    }
    out.append(bytes);
  }
  return out;
}

namespace {

// The replacement with what the subtitle attaches to a character (an accent, a skin tone, an emoji
// sequence) put back where the script writes the same character bare, so a correction never strips it.
std::string keep_attachments(std::string_view subtitle_text, std::span<const AlignOp> ops, size_t sub_len,
                             size_t run_len, std::string laid) {
  std::vector<std::string_view> attached(sub_len);  // of each kept subtitle character
  bool any = false;
  for (size_t at = 0, k = 0; at < subtitle_text.size();) {
    if (size_t m = markup_length_at(subtitle_text, at)) {
      at += m;
      continue;
    }
    const TextUnit u = text_unit_at(subtitle_text, at);
    if (u.counts && k < sub_len) {
      const size_t base = decode_utf8_at(subtitle_text, at).length;
      attached[k++] = subtitle_text.substr(at + base, u.length - base);
      any = any || u.length > base;
    }
    at += u.length;
  }
  if (!any) return laid;
  std::vector<std::string_view> extra(run_len);  // for each source character of the run
  size_t src_seen = 0;
  for (const AlignOp& op : ops) {
    if (op.sub_ch != kNoChar && op.src_ch != kNoChar && op.sub_ch == op.src_ch && op.sub_idx < sub_len &&
        src_seen < run_len) {
      extra[src_seen] = attached[op.sub_idx];
    }
    if (op.src_ch != kNoChar) ++src_seen;
  }
  std::string out;
  out.reserve(laid.size() + subtitle_text.size());
  for (size_t at = 0, j = 0; at < laid.size();) {
    const TextUnit u = text_unit_at(laid, at);
    out.append(laid, at, u.length);
    if (u.counts) {
      // the script's own attachments win
      if (j < run_len && u.length == decode_utf8_at(laid, at).length) out.append(extra[j]);
      ++j;
    }
    at += u.length;
  }
  return out;
}

}  // namespace

std::string corrected_with_markup(std::string_view subtitle_text, std::span<const AlignOp> ops, size_t sub_len,
                                  size_t run_len, std::string_view source_text) {
  const std::string bare = strip_markup(subtitle_text);
  // Only the subtitle's markup goes into its corrected text; tags the script holds stay out of it.
  std::string laid = keep_attachments(subtitle_text, ops, sub_len, run_len,
                                      lay_out_on_lines(bare, strip_markup(source_text)));
  if (bare.size() == subtitle_text.size()) return laid;
  // Markup in front of the subtitle's k-th character goes in front of the source character that
  // character was aligned with (or, for an extra character, the next one), so characters the script
  // adds before the first one stay outside an opening tag; markup after the last character goes to
  // the end.
  std::vector<size_t> before(sub_len + 1, run_len);
  size_t src_seen = 0;
  for (const AlignOp& op : ops) {
    if (op.sub_ch != kNoChar && op.sub_idx < sub_len) before[op.sub_idx] = src_seen;
    if (op.src_ch != kNoChar) ++src_seen;
  }
  before[sub_len] = run_len;
  return reinsert_markup(subtitle_text, laid, before);
}

namespace {

SubtitleResult result_of(const Subtitle& subtitle, const PreparedSubtitle& sub, const PreparedSource& src, size_t s,
                         size_t e, bool flag_punct, CostModel model, Alignment alignment, Alignment* alignment_out) {
  const size_t equal = equal_count(alignment.ops);
  SubtitleResult r;
  r.index = subtitle.index;
  // The robust confidence counts only the characters that are not robust punctuation.
  r.confidence = model == CostModel::kRobust
                     ? std::clamp(robust_confidence(alignment.cost, {sub.text.folded.data(), sub.size()}), 0.0, 1.0)
                     : confidence_of(alignment.cost, sub.size());
  r.diffs = build_diffs(alignment.ops, sub.text, src.text, s, flag_punct, model);
  r.matched = r.confidence >= 0.45 && equal >= 1;
  r.source_text = source_run_text(src, s, e);
  r.corrected_text = corrected_with_markup(subtitle.text, alignment.ops, sub.size(), e - s, r.source_text);
  r.note = note_for(r.matched, r.confidence);
  if (alignment_out != nullptr) *alignment_out = std::move(alignment);
  return r;
}

}  // namespace

SubtitleResult align_to_run(const Subtitle& subtitle, const PreparedSubtitle& sub, const PreparedSource& src,
                            size_t s, size_t e, bool flag_punct, DpWorkspace& ws, Alignment* alignment_out) {
  return result_of(subtitle, sub, src, s, e, flag_punct, ws.cost_model(), ws.align(sub.view(), src.view(s, e)),
                   alignment_out);
}

SubtitleResult match_in_range(const Subtitle& subtitle, const PreparedSubtitle& sub, const PreparedSource& src,
                              size_t a, size_t b, bool flag_punct, DpWorkspace& ws) {
  if (sub.size() == 0) return unaligned_result(subtitle, kNoteEmptySubtitle);
  if (b <= a) return unaligned_result(subtitle, kNoteEmptyRange);
  const FitMatch m = ws.fit_row(sub.view(), src.view(a, b)).best_within(b - a);
  const size_t s = m.start < kSnap ? a : a + m.start;
  const size_t e = b - (a + m.end) < kSnap ? b : a + m.end;
  if (e <= s) return unaligned_result(subtitle, kNoteEmptyMatch);
  return align_to_run(subtitle, sub, src, s, e, flag_punct, ws);
}

std::vector<SubtitleResult> match_in_ranges(std::span<const Subtitle> subtitles, std::span<const PreparedSubtitle> subs,
                                            const PreparedSource& src, std::span<const size_t> b, bool flag_punct,
                                            DpWorkspace& ws, AlignProgress* progress) {
  // The same steps as match_in_range, a chunk of subtitles at a time: first the fitting searches of
  // the whole chunk, then the full alignments of their runs, so that each kind of table is filled for
  // many subtitles at once (side by side in vector lanes). Chunks bound the rows kept between the two.
  constexpr size_t kChunk = 256;
  const size_t n = subtitles.size();
  const size_t ls = src.size();
  std::vector<SubtitleResult> results(n);
  std::vector<TablePair> tables;
  std::vector<size_t> which;
  std::vector<FitRow> fits;
  std::vector<Alignment> alignments;
  std::vector<std::pair<size_t, size_t>> runs(std::min(n, kChunk));
  for (size_t from = 0; from < n; from += kChunk) {
    const size_t to = std::min(n, from + kChunk);
    tables.clear();
    which.clear();
    for (size_t i = from; i < to; ++i) {
      const size_t a = b[i], e = std::min(ls, b[i + 1]);
      if (subs[i].size() == 0) {
        results[i] = unaligned_result(subtitles[i], kNoteEmptySubtitle);
      } else if (e <= a) {
        results[i] = unaligned_result(subtitles[i], kNoteEmptyRange);
      } else {
        tables.push_back({subs[i].view(), src.view(a, e)});
        which.push_back(i);
      }
    }
    ws.fit_rows(tables, fits);
    size_t aligned = 0;
    for (size_t k = 0; k < which.size(); ++k) {
      const size_t i = which[k];
      const size_t a = b[i], e = std::min(ls, b[i + 1]);
      const FitMatch m = fits[k].best_within(e - a);
      const size_t run_s = m.start < kSnap ? a : a + m.start;
      const size_t run_e = e - (a + m.end) < kSnap ? e : a + m.end;
      if (run_e <= run_s) {
        results[i] = unaligned_result(subtitles[i], kNoteEmptyMatch);
        continue;
      }
      tables[aligned] = {subs[i].view(), src.view(run_s, run_e)};
      which[aligned] = i;
      runs[aligned++] = {run_s, run_e};
    }
    tables.resize(aligned);
    ws.align_all(tables, alignments);
    for (size_t k = 0; k < aligned; ++k) {
      const size_t i = which[k];
      results[i] = result_of(subtitles[i], subs[i], src, runs[k].first, runs[k].second, flag_punct, ws.cost_model(),
                             std::move(alignments[k]), nullptr);
    }
    if (progress != nullptr) {
      for (size_t i = from; i < to; ++i) progress->advance(AlignProgress::kMatch, i, n);
    }
  }
  return results;
}

std::vector<SubtitleResult> run_exact_align(std::span<const Subtitle> subtitles, std::string_view source,
                                            bool flag_punct, AlignProgress* progress) {
  const size_t n = subtitles.size();
  std::vector<SubtitleResult> results;
  if (n == 0) return results;
  PreparedSource src = prepare_source(source);
  std::vector<PreparedSubtitle> subs;
  subs.reserve(n);
  for (const Subtitle& s : subtitles) subs.push_back(prepare_subtitle(s.text));

  DpWorkspace ws;
  std::vector<size_t> starts = estimate_starts(src, subs, ws, progress);
  std::vector<size_t> b = refine_boundaries(src, subs, starts, ws, progress);

  return match_in_ranges(subtitles, subs, src, b, flag_punct, ws, progress);
}

}  // namespace lintora::inline align
