// Placement of every subtitle in the source: gram votes, the reading-order chain, verification of
// anchors, gap placement; and the partition the placed subtitles make.
#include "align/robust/robust_place.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "align/robust/robust_chars.h"

namespace lintora::inline align {

namespace {

// A subtitle of 7 content characters votes with 3-grams and one of 8 with 4-grams; place_subtitles
// picks the same k when it builds the wanted grams, so that every query has an index entry.
constexpr std::size_t kShortLen = 8;        // subtitles with fewer content characters vote with 3-grams
constexpr std::size_t kMaxOcc = 24;         // grams seen more often than this do not vote
constexpr std::int64_t kDiagTol = 2;        // a larger diagonal step starts a new cluster
// A candidate must cover at least this many subtitle offsets with its grams, otherwise
// vote_candidates drops it.
constexpr int kMinWeight = 3;
// Each subtitle keeps this many candidates, heaviest first, for the chain.
constexpr std::size_t kCandsKept = 4;
constexpr std::size_t kChainWindow = 24;    // near links reach this many subtitles back
// Scale of the log2(1 + |delta|) penalty on a near link, where delta is how far two diagonals miss
// the distance their content lengths predict.
constexpr double kGapGamma = 1.0;
// A far link pays this flat amount and no distance term, so it wins only when the chain it
// continues is clearly stronger than any near one.
constexpr double kFarPenalty = 14.0;
// Content positions added on each side of an anchored window before the fit searches it.
constexpr std::int64_t kVerifyMargin = 8;
// The least robust_confidence a fit must reach for an anchored subtitle to keep its span.
constexpr double kAnchorMinConf = 0.5;
constexpr double kGapMinConf = 0.6;
// Used instead of kGapMinConf when a gap between two placed neighbours has little more content
// than its run needs.
constexpr double kTightMinConf = 0.45;
// A gap counts as tight when its content positions number at most the run's content plus this.
constexpr std::size_t kTightSlack = 3;
// The windows for gap placement reach min(2 × content + 40, 400) source positions.
constexpr std::size_t kGapExtra = 40;
constexpr std::size_t kMaxWindow = 400;
// How far partition_placed looks past a span's edge for punctuation, and how near a source edge a
// span must lie to be extended to it.
constexpr std::size_t kEdgeScan = 8;

// d is the diagonal (the source content position of the gram minus o), and o is the gram's offset
// in the subtitle.
struct Hit {
  std::int64_t d;
  std::size_t o;
};

// Prefix maximum over positions 0..size-1 of items (chain_score, -flat index); ties keep the earlier candidate.
class PrefixMax {
 public:
  using Item = std::pair<double, std::int64_t>;
  // A binary indexed tree of maxima. Tree index x holds position x − 1, and slot 0 holds −inf as
  // the seed of every query. Items compare by score first and then by negated flat index, so an
  // earlier candidate outranks a later one on equal score.
  explicit PrefixMax(std::size_t size) : tree_(size + 1, Item{-std::numeric_limits<double>::infinity(), 0}) {}
  void add(std::size_t pos, Item item) {
    // An entry can only rise, which holds because candidates are only ever added. `x & (~x + 1)`
    // is the lowest set bit of x.
    for (std::size_t x = pos + 1; x < tree_.size(); x += x & (~x + 1)) tree_[x] = std::max(tree_[x], item);
  }
  // The best item at positions < end.
  Item below(std::size_t end) const {
    Item best = tree_[0];
    // Walks down by lowest set bits over tree indices 1..end, which are positions 0..end−1.
    // Example: with end = 6, tree[6] covers positions 4 and 5 and tree[4] covers positions 0 to 3.
    for (std::size_t x = std::min(end, tree_.size() - 1); x > 0; x -= x & (~x + 1)) best = std::max(best, tree_[x]);
    return best;
  }

 private:
  std::vector<Item> tree_;
};

// log2(1 + d) for the chain's link penalty; small distances come from a table made once.
double log2_1p(std::int64_t d) {
  // The static is built once on first use. Callers pass |delta|, so d is never negative here.
  static const std::vector<double> table = [] {
    std::vector<double> t(1024);
    for (std::size_t k = 0; k < t.size(); ++k) t[k] = std::log2(1.0 + static_cast<double>(k));
    return t;
  }();
  return d < static_cast<std::int64_t>(table.size()) ? table[static_cast<std::size_t>(d)]
                                                      : std::log2(1.0 + static_cast<double>(d));
}

// Counts content positions in [p0, p1) by binary search, which relies on cv.positions being
// ascending. Example: with positions {0, 2, 3, 7}, p0 = 2 and p1 = 7, the bounds are at indices 1
// and 3, giving 2.
std::size_t content_in(const ContentView& cv, std::size_t p0, std::size_t p1) {
  if (p1 <= p0) return 0;
  auto lo = std::lower_bound(cv.positions.begin(), cv.positions.end(), p0);
  auto hi = std::lower_bound(cv.positions.begin(), cv.positions.end(), p1);
  return static_cast<std::size_t>(hi - lo);
}

// Applies the same punctuation filter and key mapping as build_content_view, so subtitle grams
// compare equal to source grams.
std::u32string content_keys(std::u32string_view t) {
  std::u32string content;
  const char32_t* keys = robust_key_table();
  for (char32_t c : t)
    if (!is_robust_punct(c)) content.push_back(robust_key(c, keys));
  return content;
}

// Verification of the anchored subtitles: a fitting search around each anchor, then monotone starts.
std::vector<std::optional<SourceSpan>> verify_anchors(std::u32string_view folded, const ContentView& cv,
                                                      const std::vector<std::u32string>& subs,
                                                      const std::vector<std::size_t>& content_lens,
                                                      const std::vector<std::optional<std::int64_t>>& anchors,
                                                      const RobustFitFn& fit) {
  const std::size_t n = subs.size();
  const std::size_t source_len = folded.size();
  const auto content_len = static_cast<std::int64_t>(cv.positions.size());
  std::vector<std::optional<SourceSpan>> spans(n);
  for (std::size_t i = 0; i < n; ++i) {
    // An anchor is a content-position diagonal, so an empty source content view leaves nothing to
    // index.
    if (!anchors[i] || content_len == 0) continue;
    const std::int64_t d = *anchors[i];
    // The window runs from d − 8 to d + len + 8 in content positions, clamped, and then turns into
    // source positions. Example: d = 100 and len = 10 give q0 = 92 and q1 = 118.
    const std::int64_t q0 = std::clamp<std::int64_t>(d - kVerifyMargin, 0, content_len - 1);
    const std::int64_t q1 = std::clamp<std::int64_t>(d + static_cast<std::int64_t>(content_lens[i]) + kVerifyMargin, 0, content_len - 1);
    const std::size_t a = cv.positions[q0];
    // b is one past q1's character, and the loop below stretches it over trailing punctuation so
    // the fit may end on it.
    std::size_t b = cv.positions[q1] + 1;
    while (b < source_len && is_robust_punct(folded[b])) ++b;
    if (b <= a) continue;
    auto m = fit(i, a, b);
    if (!m || m->end <= m->start || robust_confidence(m->cost, subs[i]) < kAnchorMinConf) continue;
    // The fit's start and end are relative to a.
    spans[i] = SourceSpan{a + m->start, a + m->end};
  }
  // Keeps only spans with strictly rising starts, in subtitle order. A span whose start is not
  // past the last kept start is dropped, and the earlier span stays.
  bool have_last = false;
  std::size_t last_start = 0;
  for (auto& s : spans) {
    if (!s) continue;
    if (have_last && s->start <= last_start) {
      s.reset();
      continue;
    }
    have_last = true;
    last_start = s->start;
  }
  return spans;
}

// Places the subtitles of each run without a span inside the gap its neighbours leave.
void place_gaps(std::u32string_view folded, const ContentView& cv, const std::vector<std::u32string>& subs,
                const std::vector<std::size_t>& content_lens, std::vector<std::optional<SourceSpan>>& spans,
                const RobustFitFn& fit) {
  const std::size_t n = subs.size();
  const std::size_t source_len = folded.size();
  // Runs are taken from this copy, so spans placed inside a run do not split it into smaller runs.
  const std::vector<std::optional<SourceSpan>> fixed = spans;  // the neighbours come from verification only
  std::size_t i = 0;
  while (i < n) {
    if (fixed[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && !fixed[j]) ++j;
    std::size_t total = 0;
    for (std::size_t x = i; x < j; ++x) total += content_lens[x];
    const std::size_t reach = std::min(2 * total + kGapExtra, kMaxWindow);
    const bool has_prev = i > 0;
    const bool has_next = j < n;
    const std::size_t prev_end = has_prev ? fixed[i - 1]->end : 0;
    const std::size_t next_start = has_next ? fixed[j]->start : 0;
    // With neither neighbour, that is with no anchors at all, the whole source is the gap.
    std::size_t gap_from = 0, gap_to = source_len;
    if (has_prev && has_next) {
      gap_from = prev_end;
      gap_to = next_start;
    } else if (has_next) {
      // With only a following neighbour, the gap reaches back at most `reach` positions from its
      // start.
      gap_from = next_start > reach ? next_start - reach : 0;
      gap_to = next_start;
    } else if (has_prev) {
      gap_from = prev_end;
      gap_to = std::min(source_len, prev_end + reach);
    }
    const bool tight = has_prev && has_next && content_in(cv, gap_from, gap_to) <= total + kTightSlack;
    const double theta = tight ? kTightMinConf : kGapMinConf;
    // cur moves past each span placed here, so later subtitles of the run are searched only after
    // it and the spans stay in order.
    std::size_t cur = gap_from;
    std::size_t rest = total;
    for (std::size_t x = i; x < j; ++x) {
      // rest_x is the content of this subtitle and the later ones in the run, and rest then keeps
      // only the later ones.
      const std::size_t rest_x = rest;
      rest -= content_lens[x];
      // rest has already been reduced, so a skipped subtitle still leaves room for the subtitles
      // after it.
      if (content_lens[x] == 0 || cur >= gap_to) continue;
      const std::size_t head = std::min(gap_to, cur + 2 * content_lens[x] + kGapExtra);
      const std::size_t back = std::min(2 * rest_x + kGapExtra, kMaxWindow);
      // The tail window is the last `back` positions of the gap, never before cur. Example: cur =
      // 0, gap_to = 1000, len = 5 and rest_x = 20 give head = 50, back = 80 and tail = 920, so the
      // windows are [0,50) and [920,1000).
      const std::size_t tail = std::max(cur, gap_to > back ? gap_to - back : 0);
      std::vector<std::pair<std::size_t, std::size_t>> windows;
      // When the two windows meet or overlap, one window spans the rest of the gap.
      if (tail <= head) {
        windows.emplace_back(cur, gap_to);
      } else {
        windows.emplace_back(cur, head);
        windows.emplace_back(tail, gap_to);
      }
      bool found = false;
      double best_conf = 0;
      SourceSpan best{};
      for (auto [w0, w1] : windows) {
        auto m = fit(x, w0, w1);
        if (!m || m->end <= m->start) continue;
        const double conf = robust_confidence(m->cost, subs[x]);
        // Keeps the more confident of the two windows. On a tie the head window stays.
        if (!found || conf > best_conf) {
          found = true;
          best_conf = conf;
          best = SourceSpan{w0 + m->start, w0 + m->end};
        }
      }
      // If no fit reaches theta, the subtitle stays unplaced and cur does not move.
      if (found && best_conf >= theta) {
        spans[x] = best;
        cur = best.end;
      }
    }
    i = j;
  }
}

}  // namespace

// positions ascend and keys run parallel to them, so content index i means source position
// positions[i].
ContentView build_content_view(std::u32string_view folded) {
  ContentView cv;
  const char32_t* keys = robust_key_table();
  for (std::size_t p = 0; p < folded.size(); ++p) {
    if (is_robust_punct(folded[p])) continue;
    cv.positions.push_back(p);
    cv.keys.push_back(robust_key(folded[p], keys));
  }
  return cv;
}

namespace {

// Each code point fits in 21 bits, so three of them fill lo. hi is the fourth plus one, so a
// 3-gram gets hi = 0 and never collides with a 4-gram. g must hold at least three characters.
void pack_gram(std::u32string_view g, std::uint64_t& lo, std::uint32_t& hi) {
  lo = static_cast<std::uint64_t>(g[0]) | static_cast<std::uint64_t>(g[1]) << 21 | static_cast<std::uint64_t>(g[2]) << 42;
  hi = g.size() > 3 ? static_cast<std::uint32_t>(g[3]) + 1 : 0;
}

}  // namespace

ContentGramIndex::ContentGramIndex(std::u32string_view keys, std::size_t k,
                                   std::span<const std::u32string_view> wanted)
    : k_(k) {
  // For any other k, or with nothing wanted, slots_ stays empty and find returns no hits.
  if (k < 3 || k > 4 || wanted.empty()) return;
  // A power-of-two size of at least 16 and at least twice the wanted count lets mask_ replace a
  // modulo, and leaves empty slots that end every probe.
  std::size_t size = 16;
  while (size < 2 * wanted.size()) size *= 2;  // at most half full
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  std::uint32_t grams = 0;
  for (std::u32string_view g : wanted) {
    if (g.size() != k) continue;
    std::uint64_t lo;
    std::uint32_t hi;
    pack_gram(g, lo, hi);
    Slot& slot = slots_[slot_of(lo, hi)];
    // A repeated wanted gram finds its own slot already taken and keeps the first id. Ids start at
    // 1 because 0 marks an empty slot.
    if (slot.id != 0) continue;
    slot = Slot{lo, hi, ++grams};
  }
  // One scan of the source lists the hits of wanted grams; a counting sort groups them by gram,
  // each group ascending.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> hits;  // (gram, position)
  for (std::size_t q = 0; q + k <= keys.size(); ++q) {
    std::uint64_t lo;
    std::uint32_t hi;
    pack_gram(keys.substr(q, k), lo, hi);
    const Slot& slot = slots_[slot_of(lo, hi)];
    // Stores the zero-based gram id with the content position q.
    if (slot.id != 0) hits.emplace_back(slot.id - 1, static_cast<std::uint32_t>(q));
  }
  // begin_[g] becomes the start of the group for zero-based id g, so group g is [begin_[g],
  // begin_[g+1]). Hits were listed in ascending q, so each group comes out ascending.
  begin_.assign(grams + 1, 0);
  for (const auto& h : hits) ++begin_[h.first + 1];
  for (std::size_t g = 1; g < begin_.size(); ++g) begin_[g] += begin_[g - 1];
  starts_.resize(hits.size());
  std::vector<std::uint32_t> fill(begin_.begin(), begin_.end() - 1);
  for (const auto& h : hits) starts_[fill[h.first]++] = h.second;
}

// The views point into keys, which outlives the delegated constructor. That constructor only packs
// them and keeps no view.
ContentGramIndex::ContentGramIndex(std::u32string_view keys, std::size_t k)
    : ContentGramIndex(keys, k, [&] {
        std::vector<std::u32string_view> all;
        for (std::size_t q = 0; q + k <= keys.size(); ++q) all.push_back(keys.substr(q, k));
        return all;
      }()) {}

std::size_t ContentGramIndex::slot_of(std::uint64_t lo, std::uint32_t hi) const {
  // Multiplies by a 64-bit golden-ratio constant and folds the high bits down, then probes
  // linearly.
  std::uint64_t h = (lo ^ (static_cast<std::uint64_t>(hi) << 32 | hi)) * 0x9E3779B97F4A7C15ULL;
  h ^= h >> 29;
  for (std::size_t s = static_cast<std::size_t>(h) & mask_;; s = (s + 1) & mask_) {
    const Slot& slot = slots_[s];
    // Returns either the gram's own slot or the first empty one, and callers tell the two apart by
    // id.
    if (slot.id == 0 || (slot.lo == lo && slot.hi == hi)) return s;
  }
}

// Returns the ascending content positions of the gram, or an empty span for a wrong length or a
// gram the index does not hold.
std::span<const std::uint32_t> ContentGramIndex::find(std::u32string_view gram) const {
  if (gram.size() != k_ || slots_.empty()) return {};
  std::uint64_t lo;
  std::uint32_t hi;
  pack_gram(gram, lo, hi);
  const Slot& s = slots_[slot_of(lo, hi)];
  if (s.id == 0) return {};
  return {starts_.data() + begin_[s.id - 1], begin_[s.id] - begin_[s.id - 1]};
}

std::vector<PlaceCandidate> vote_candidates(std::u32string_view content, const ContentGramIndex& index3,
                                           const ContentGramIndex& index4) {
  const std::size_t length = content.size();
  const std::size_t k = length < kShortLen ? 3 : 4;
  if (length < k) return {};
  const ContentGramIndex& index = k == 3 ? index3 : index4;
  std::vector<Hit> hits;
  for (std::size_t o = 0; o + k <= length; ++o) {
    auto found = index.find(content.substr(o, k));
    // A gram with more than kMaxOcc hits is skipped, since it marks too many places to tell where
    // the subtitle lies.
    if (found.empty() || found.size() > kMaxOcc) continue;
    for (std::uint32_t q : found) hits.push_back(Hit{static_cast<std::int64_t>(q) - static_cast<std::int64_t>(o), o});
  }
  // Sorting by diagonal, then offset, makes nearby diagonals adjacent, so they can be cut into
  // clusters.
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.d != b.d ? a.d < b.d : a.o < b.o; });
  std::vector<PlaceCandidate> out;
  std::vector<std::size_t> offs;
  for (std::size_t b = 0; b < hits.size();) {
    std::size_t e = b + 1;
    while (e < hits.size() && hits[e].d - hits[e - 1].d <= kDiagTol) ++e;
    // Weight: the subtitle offsets covered by the grams of the cluster's hits.
    offs.clear();
    std::size_t first = b;
    for (std::size_t h = b; h < e; ++h) {
      offs.push_back(hits[h].o);
      if (hits[h].o < hits[first].o) first = h;  // hits are sorted by d, so the first of equal o has the smaller d
    }
    std::sort(offs.begin(), offs.end());
    // The weight is the length of the union of the intervals [o, o+k). Example: with k = 4 and
    // offsets {0, 1, 5}, these add 4, 1 and 4, for 9. A repeated offset adds nothing.
    std::size_t covered = 0, reach = 0;
    for (std::size_t o : offs) {
      std::size_t from = std::max(o, reach);
      if (o + k > from) covered += o + k - from;
      reach = std::max(reach, o + k);
    }
    if (static_cast<int>(covered) >= kMinWeight) out.push_back(PlaceCandidate{hits[first].d, static_cast<int>(covered)});
    b = e;
  }
  // Heaviest first, and on equal weight the smaller diagonal.
  std::sort(out.begin(), out.end(), [](const PlaceCandidate& a, const PlaceCandidate& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.diag < b.diag;
  });
  if (out.size() > kCandsKept) out.resize(kCandsKept);
  return out;
}

std::vector<std::optional<std::int64_t>> chain_candidates(const std::vector<std::vector<PlaceCandidate>>& candidates,
                                                          const std::vector<std::size_t>& content_lengths,
                                                          std::size_t content_len) {
  const std::size_t n = candidates.size();
  struct Flat {
    std::size_t sub;
    std::int64_t diag;
    int weight;
  };
  std::vector<Flat> flat;
  // Subtitle i's candidates occupy flat indices [first_of[i], first_of[i+1]), in ascending
  // diagonal.
  std::vector<std::size_t> first_of(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    first_of[i] = flat.size();
    std::vector<PlaceCandidate> sorted = candidates[i];
    std::sort(sorted.begin(), sorted.end(),
              [](const PlaceCandidate& a, const PlaceCandidate& b) { return a.diag < b.diag; });
    for (const auto& c : sorted) flat.push_back(Flat{i, c.diag, c.weight});
  }
  first_of[n] = flat.size();
  std::vector<std::optional<std::int64_t>> chosen(n);
  if (flat.empty()) return chosen;

  // prefix[i] − prefix[j] is the content that subtitles j..i−1 should span, which is the expected
  // distance between their diagonals.
  std::vector<std::int64_t> prefix(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + static_cast<std::int64_t>(content_lengths[i]);
  auto clamp_d = [content_len](std::int64_t d) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(d, 0, static_cast<std::int64_t>(content_len)));
  };

  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::vector<double> chain_score(flat.size(), 0);
  std::vector<std::size_t> back(flat.size(), kNone);
  // The far tree is indexed by clamped diagonal, so a query returns the best chain ending before a
  // given source position.
  PrefixMax far(content_len + 1);
  std::size_t entered = 0;  // subtitles whose candidates are in the far-link tree
  for (std::size_t i = 0; i < n; ++i) {
    // Subtitle x joins the tree when the loop reaches subtitle x + window + 1.
    while (entered + kChainWindow + 1 <= i) {
      for (std::size_t f = first_of[entered]; f < first_of[entered + 1]; ++f)
        far.add(clamp_d(flat[f].diag), {chain_score[f], -static_cast<std::int64_t>(f)});
      ++entered;
    }
    // Near links come from the candidates of the previous 24 subtitles. Subtitles further back are
    // in the far tree, so each earlier subtitle is reachable one way or the other.
    const std::size_t near_from = first_of[i >= kChainWindow ? i - kChainWindow : 0];
    for (std::size_t f = first_of[i]; f < first_of[i + 1]; ++f) {
      const Flat& c = flat[f];
      // best starts at 0, so a candidate without a profitable predecessor starts a chain scored by
      // its weight alone.
      double best = 0;
      std::size_t arg = kNone;
      for (std::size_t g = near_from; g < first_of[i]; ++g) {
        const Flat& e = flat[g];
        if (e.diag >= c.diag || chain_score[g] <= best) continue;  // the penalty is never negative
        // delta is how far the diagonal step misses the expected one. Example: a predecessor at
        // diagonal 100 for subtitle 3, a candidate at 130 for subtitle 5, and 28 content
        // characters in subtitles 3 and 4 give delta = 2, for a penalty of log2 3 ≈ 1.58.
        const std::int64_t delta = (c.diag - e.diag) - (prefix[i] - prefix[e.sub]);
        const double v = chain_score[g] - kGapGamma * log2_1p(delta < 0 ? -delta : delta);
        if (v > best) {
          best = v;
          arg = g;
        }
      }
      if (i > kChainWindow) {
        // The query takes only strictly smaller clamped diagonals, which keeps the chain moving
        // forward.
        auto [fv, neg] = far.below(clamp_d(c.diag));
        if (fv != -std::numeric_limits<double>::infinity() && fv - kFarPenalty > best) {
          best = fv - kFarPenalty;
          // The tree stores the negated flat index, so negating it again recovers the predecessor.
          arg = static_cast<std::size_t>(-neg);
        }
      }
      chain_score[f] = c.weight + best;
      back[f] = arg;
    }
  }
  // The highest score anywhere ends the chain. On a tie the earliest flat index wins.
  std::size_t top = 0;
  for (std::size_t f = 1; f < flat.size(); ++f)
    if (chain_score[f] > chain_score[top]) top = f;
  // Subtitles not on the chain keep no anchor.
  for (std::size_t f = top; f != kNone; f = back[f]) chosen[flat[f].sub] = flat[f].diag;
  return chosen;
}

std::vector<std::optional<SourceSpan>> place_subtitles(std::u32string_view folded,
                                                       const std::vector<std::u32string>& subs,
                                                       const RobustFitFn& fit) {
  const ContentView cv = build_content_view(folded);
  const std::size_t n = subs.size();
  std::vector<std::u32string> content(n);
  std::vector<std::size_t> content_lens(n);
  std::vector<std::u32string_view> grams3, grams4;
  for (std::size_t i = 0; i < n; ++i) {
    content[i] = content_keys(subs[i]);
    content_lens[i] = content[i].size();
    const std::size_t k = content_lens[i] < kShortLen ? 3 : 4;
    auto& grams = k == 3 ? grams3 : grams4;
    // The views point into content[i], which lives until this function returns. Both indexes are
    // built and used before then.
    for (std::size_t o = 0; o + k <= content_lens[i]; ++o) grams.push_back(std::u32string_view(content[i]).substr(o, k));
  }
  const ContentGramIndex index3(cv.keys, 3, grams3);
  const ContentGramIndex index4(cv.keys, 4, grams4);
  std::vector<std::vector<PlaceCandidate>> candidates(n);
  for (std::size_t i = 0; i < n; ++i) candidates[i] = vote_candidates(content[i], index3, index4);
  // The anchors are content positions, and verify_anchors turns them into source spans. Gap
  // placement must come after verification because it fills in around the verified spans.
  const auto anchors = chain_candidates(candidates, content_lens, cv.positions.size());
  auto spans = verify_anchors(folded, cv, subs, content_lens, anchors, fit);
  place_gaps(folded, cv, subs, content_lens, spans, fit);
  return spans;
}

// bounds gets one entry more than placed. Entry k is where placed subtitle k starts, and the last
// entry is where the final one ends.
PlacedPartition partition_placed(std::u32string_view folded, const std::vector<std::optional<SourceSpan>>& spans) {
  const std::size_t source_len = folded.size();
  auto rp = [&](std::size_t q) { return is_robust_punct(folded[q]); };
  PlacedPartition part;
  for (std::size_t i = 0; i < spans.size(); ++i)
    if (spans[i]) part.placed.push_back(i);
  if (part.placed.empty()) return part;

  const std::size_t s0 = spans[part.placed.front()]->start;
  // Scanning back from s0 up to 8 positions, the nearest punctuation sets the bound just after it.
  // Example: s0 = 20 with punctuation at 15 gives 16. Without punctuation, a span starting within
  // 8 of the source start gets bound 0, and otherwise s0.
  std::size_t first = s0 > kEdgeScan ? s0 : 0;
  for (std::size_t q = s0; q > 0 && q + kEdgeScan > s0; --q) {
    if (rp(q - 1)) {
      first = q;
      break;
    }
  }
  part.bounds.push_back(first);

  for (std::size_t k = 1; k < part.placed.size(); ++k) {
    const std::size_t e = spans[part.placed[k - 1]]->end;
    const std::size_t s = spans[part.placed[k]]->start;
    // The split falls after the first punctuation run in [e, s), clipped at s, or at s when there
    // is none. Example: e = 50, s = 60 and punctuation at 52 and 53 give 54.
    std::size_t split = s;
    for (std::size_t q = e; q < s; ++q) {
      if (!rp(q)) continue;
      while (q < s && rp(q)) ++q;
      split = q;
      break;
    }
    part.bounds.push_back(split);
  }

  const std::size_t e = spans[part.placed.back()]->end;
  std::size_t last = e;
  // A last span ending within 8 of the source end extends to it. Otherwise the bound moves past a
  // punctuation run that begins within 8 after e, and the run may reach beyond e + 8.
  if (source_len - std::min(source_len, e) <= kEdgeScan) {
    last = source_len;
  } else {
    for (std::size_t q = e; q < std::min(source_len, e + kEdgeScan); ++q) {
      if (!rp(q)) continue;
      while (q < source_len && rp(q)) ++q;
      last = q;
      break;
    }
  }
  part.bounds.push_back(last);
  return part;
}

}  // namespace lintora::inline align
