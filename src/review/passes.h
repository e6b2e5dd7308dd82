// The correction passes that run after every alignment: the high-precision re-search of unplaced
// lines and the word pass (rule presets and the user's dictionary).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records.h"

namespace lintora::inline review {

using WordPair = std::pair<std::string, std::string>;  // wrong word, right word

inline constexpr const char* kHighPrecisionNote = "高精度模式补充匹配（同音 / 格式归一化后命中原文）";
inline constexpr double kHighPrecisionConfidence = 0.75;

// The pairs of a rule preset in table order; an unknown name counts as "通用" (none).
const std::vector<WordPair>& preset_pairs(std::string_view preset);
// The preset names, "通用" first.
std::vector<std::string> preset_names();

// One character of white space or of the marks the quick operation "去除所有标点" removes.
bool is_space_or_quick_punct(char32_t c);

// Homophones folded to their group's first character, white space and punctuation dropped.
std::string norm_text(std::string_view text);

// Unmatched subtitles whose normalised text stands in the normalised source become matched (confidence
// 0.75, no differences, the subtitle text unchanged). Returns how many.
size_t high_precision_pass(std::vector<SubtitleResult>& results, std::span<const Subtitle> subs, std::string_view source);

// Known wrong words in matched subtitles corrected where the source text holds the right word: a
// "replace" difference (sub_char the wrong word) is added and the first occurrence in the corrected
// text replaced. Preset pairs first (hint 预设易错词), then the dictionary (自定义易错词). Returns the
// number of results changed.
size_t word_pass(std::vector<SubtitleResult>& results, std::span<const Subtitle> subs, std::string_view preset,
                 std::span<const WordPair> dict);

}  // namespace lintora::inline review
