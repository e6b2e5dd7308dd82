// The generated table of toneless pinyin readings (tools/gen_pinyin_table.mjs writes pinyin_table.cpp).
#pragma once

#include <cstddef>

namespace lintora::inline align {

// One toneless reading (lower case, "ü" kept) and every GB 2312 hanzi that has it, as UTF-8.
struct PinyinReading {
  const char* reading;
  const char* chars;
};

extern const PinyinReading kPinyinReadings[];
extern const std::size_t kPinyinReadingCount;

}  // namespace lintora::inline align
