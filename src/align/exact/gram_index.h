// The gram search of the start estimation: where in a stretch of the source a subtitle's
// four-character grams occur.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lintora::inline align {

// Every search covers a short stretch near the cursor (a few hundred positions), so scanning the
// stretch finds exactly the positions a full gram-to-positions map would list there, without
// building that map over the whole source first.
class GramIndex {
 public:
  static constexpr size_t kGram = 4;

  // Searches `text`, which must outlive the index and stay where it is.
  explicit GramIndex(std::span<const char32_t> text) : text_(text) {}
  // Moving keeps the view (a moved vector keeps its storage); a copy could outlive the text.
  GramIndex(GramIndex&&) = default;
  GramIndex& operator=(GramIndex&&) = default;
  GramIndex(const GramIndex&) = delete;
  GramIndex& operator=(const GramIndex&) = delete;

  // Appends to `out`, ascending and each once, every p in [low, high] with p + 4 <= text size at
  // which the text holds one of the grams (each gram: four characters).
  void find_any(std::span<const char32_t* const> grams, size_t low, size_t high, std::vector<size_t>& out) const;

 private:
  std::span<const char32_t> text_;
};

}  // namespace lintora::inline align
