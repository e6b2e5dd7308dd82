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
  explicit GramIndex(std::span<const char32_t> text);

  // Ascending positions p at which the text holds gram[0..4); empty when none.
  std::span<const uint32_t> find(const char32_t* gram) const;

 private:
  struct Key {
    uint64_t hi = 0, lo = 0;
    bool operator==(const Key&) const = default;
  };
  struct Slot {
    Key key;
    uint32_t begin = 0;
    uint32_t count = 0;  // 0 marks a free slot
  };

  static Key key_of(const char32_t* gram);
  size_t slot_of(const Key& key) const;  // the key's slot, or the free slot where it would go

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  std::vector<uint32_t> positions_;
};

}  // namespace lintora
