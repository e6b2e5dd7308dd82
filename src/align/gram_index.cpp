// Open-addressing gram table over one flat, position-sorted array: two passes over the text,
// no allocation per gram, eight bytes per slot.
#include "gram_index.h"

#include <algorithm>
#include <bit>

namespace lintora {

namespace {

uint64_t hash_gram(const char32_t* g) {
  uint64_t h = ((uint64_t{g[0]} << 32) | g[1]) * 0x9E3779B97F4A7C15ull;
  h ^= (((uint64_t{g[2]} << 32) | g[3]) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  return h ^ (h >> 29);
}

}  // namespace

size_t GramIndex::slot_of(const char32_t* gram) const {
  size_t at = static_cast<size_t>(hash_gram(gram)) & mask_;
  while (slots_[at].count != 0 && !std::equal(gram, gram + kGram, text_.data() + positions_[slots_[at].begin])) {
    at = (at + 1) & mask_;
  }
  return at;
}

GramIndex::GramIndex(std::span<const char32_t> text) : text_(text) {
  if (text.size() < kGram) return;
  const size_t grams = text.size() - kGram + 1;
  slots_.resize(std::bit_ceil(grams + grams / 2 + 1));  // load factor at most 2/3
  mask_ = slots_.size() - 1;
  // First pass: while a slot is being filled, `begin` holds its first position (the slot's name).
  positions_.resize(grams);
  std::vector<uint32_t> slot_at(grams);
  for (size_t p = 0; p < grams; ++p) {
    positions_[p] = static_cast<uint32_t>(p);  // lets slot_of read the gram of a slot named p
    size_t at = slot_of(text.data() + p);
    if (slots_[at].count++ == 0) slots_[at].begin = static_cast<uint32_t>(p);
    slot_at[p] = static_cast<uint32_t>(at);
  }
  // Second pass: lay the lists out one after another, in slot order, positions ascending.
  uint32_t next = 0;
  for (Slot& slot : slots_) {
    slot.begin = next;
    next += slot.count;
  }
  for (size_t p = 0; p < grams; ++p) positions_[slots_[slot_at[p]].begin++] = static_cast<uint32_t>(p);
  for (Slot& slot : slots_) slot.begin -= slot.count;  // back to the first position of each list
}

std::span<const uint32_t> GramIndex::find(const char32_t* gram) const {
  if (slots_.empty()) return {};
  const Slot& slot = slots_[slot_of(gram)];
  if (slot.count == 0) return {};
  return {positions_.data() + slot.begin, slot.count};
}

}  // namespace lintora
