// Open-addressing gram table over one flat, position-sorted array: two passes over the text,
// no allocation per gram.
#include "gram_index.h"

#include <bit>

namespace lintora {

GramIndex::Key GramIndex::key_of(const char32_t* gram) {
  return {(uint64_t{gram[0]} << 32) | gram[1], (uint64_t{gram[2]} << 32) | gram[3]};
}

size_t GramIndex::slot_of(const Key& key) const {
  uint64_t h = key.hi * 0x9E3779B97F4A7C15ull ^ (key.lo + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  size_t at = static_cast<size_t>(h) & mask_;
  while (slots_[at].count != 0 && !(slots_[at].key == key)) at = (at + 1) & mask_;
  return at;
}

GramIndex::GramIndex(std::span<const char32_t> text) {
  if (text.size() < kGram) return;
  const size_t grams = text.size() - kGram + 1;
  slots_.resize(std::bit_ceil(grams + grams / 2 + 1));  // load factor at most 2/3
  mask_ = slots_.size() - 1;
  std::vector<uint32_t> slot_at(grams);
  for (size_t p = 0; p < grams; ++p) {
    Key key = key_of(text.data() + p);
    size_t at = slot_of(key);
    slots_[at].key = key;
    ++slots_[at].count;
    slot_at[p] = static_cast<uint32_t>(at);
  }
  uint32_t next = 0;
  for (Slot& slot : slots_) {
    slot.begin = next;
    next += slot.count;
  }
  positions_.resize(grams);
  for (size_t p = 0; p < grams; ++p) positions_[slots_[slot_at[p]].begin++] = static_cast<uint32_t>(p);
  for (Slot& slot : slots_) slot.begin -= slot.count;  // back to the first position of each list
}

std::span<const uint32_t> GramIndex::find(const char32_t* gram) const {
  if (slots_.empty()) return {};
  const Slot& slot = slots_[slot_of(key_of(gram))];
  if (slot.count == 0) return {};
  return {positions_.data() + slot.begin, slot.count};
}

}  // namespace lintora
