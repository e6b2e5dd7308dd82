// Index of a text's four-character grams: gram -> ascending list of the positions where it occurs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lintora {

class GramIndex {
 public:
  static constexpr size_t kGram = 4;

  // Indexes every position p with p + 4 <= text.size(); empty for a text shorter than four.
  // The index reads the text again when it is searched: the text must outlive it, unmoved.
  explicit GramIndex(std::span<const char32_t> text);
  // Moving keeps the view (a moved vector keeps its storage); a copy could outlive the text.
  GramIndex(GramIndex&&) = default;
  GramIndex& operator=(GramIndex&&) = default;
  GramIndex(const GramIndex&) = delete;
  GramIndex& operator=(const GramIndex&) = delete;

  // Ascending positions p at which the text holds gram[0..4); empty when none.
  std::span<const uint32_t> find(const char32_t* gram) const;

 private:
  // A slot names its gram by the first position of its list; the gram itself is read from the text.
  struct Slot {
    uint32_t begin = 0;
    uint32_t count = 0;  // 0 marks a free slot
  };

  size_t slot_of(const char32_t* gram) const;  // the gram's slot, or the free slot where it would go

  std::span<const char32_t> text_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  std::vector<uint32_t> positions_;
};

}  // namespace lintora
