// Global placement of subtitles in the source for the robust locating mode, and the partition it gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lintora::inline align {

// A fitting-search result inside a window: its cost and the matched run [start, end) of the window.
struct RobustFit {
  double cost = 0;
  std::size_t start = 0;
  std::size_t end = 0;
};

// The fitting search that placement runs: subtitle `sub` against the source window [from, to) (none when
// either is empty).
using RobustFitFn = std::function<std::optional<RobustFit>(std::size_t sub, std::size_t from, std::size_t to)>;

// A placed subtitle's run [start, end) of source positions.
struct SourceSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const SourceSpan&) const = default;
};

// The source seen without robust punctuation: positions of the other characters and their width-folded keys.
struct ContentView {
  std::vector<std::size_t> positions;
  std::u32string keys;
};

ContentView build_content_view(std::u32string_view folded);

// Runs of k (3 or 4) consecutive content keys, mapped to the ascending content indexes where they start.
// Only the grams a run will look up need to be listed: one scan of the source then finds exactly their
// positions, without a map of every gram of a long source.
class ContentGramIndex {
 public:
  // Indexes the wanted grams (each of length k).
  ContentGramIndex(std::u32string_view keys, std::size_t k, std::span<const std::u32string_view> wanted);
  // Indexes every gram of keys.
  ContentGramIndex(std::u32string_view keys, std::size_t k);
  // The ascending start indexes of gram (empty when absent or of another length).
  std::span<const std::uint32_t> find(std::u32string_view gram) const;

 private:
  // A gram packed exactly: three characters of 21 bits in lo, the fourth (plus one) in hi; id 0 marks
  // a free slot, id g > 0 the wanted gram g - 1.
  struct Slot {
    std::uint64_t lo = 0;
    std::uint32_t hi = 0;
    std::uint32_t id = 0;
  };
  std::size_t slot_of(std::uint64_t lo, std::uint32_t hi) const;

  std::size_t k_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::vector<std::uint32_t> begin_;   // per wanted gram, into starts_; one more at the end
  std::vector<std::uint32_t> starts_;
};

// One place a subtitle's content may start at (a content index, possibly outside [0, content_len]) and
// its vote weight.
struct PlaceCandidate {
  std::int64_t diag = 0;
  int weight = 0;
  bool operator==(const PlaceCandidate&) const = default;
};

// The subtitle's candidates from gram votes on its content keys, best first, at most four.
std::vector<PlaceCandidate> vote_candidates(std::u32string_view content, const ContentGramIndex& index3,
                                           const ContentGramIndex& index4);

// The chain of candidates most consistent with reading order: for each subtitle its chosen diagonal or none.
// content_lengths[i] is subtitle i's content length, content_len the source's content length.
std::vector<std::optional<std::int64_t>> chain_candidates(const std::vector<std::vector<PlaceCandidate>>& candidates,
                                                          const std::vector<std::size_t>& content_lengths,
                                                          std::size_t content_len);

// Places every subtitle (folded characters) in the folded source, or leaves it without a span.
// Placed spans start strictly later in subtitle order.
std::vector<std::optional<SourceSpan>> place_subtitles(std::u32string_view folded,
                                                       const std::vector<std::u32string>& subs,
                                                       const RobustFitFn& fit);

// The partition made from the placed subtitles: their indexes and m + 1 strictly increasing bounds.
struct PlacedPartition {
  std::vector<std::size_t> placed;
  std::vector<std::size_t> bounds;
};

PlacedPartition partition_placed(std::u32string_view folded, const std::vector<std::optional<SourceSpan>>& spans);

}  // namespace lintora::inline align
