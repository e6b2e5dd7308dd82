// How sure a robust placement is: the differences of a line against its run weighed by how likely a
// recogniser is to make them, numbers compared by value, and the confidence that follows.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "align/kernels/char_align.h"

namespace lintora::inline align {

// Toneless readings that differ only by a pair recognisers confuse: zh/z, ch/c, sh/s, n/l at the
// start, an/ang, en/eng, in/ing at the end (a ≠ b; traditional characters read as their simplified form).
bool near_homophone(char32_t a, char32_t b);

// A hesitation or particle a recogniser adds on its own (嗯, 啊, 呃, ...).
bool is_filler(char32_t c);

// The value of a number written in digits, in Chinese numerals or mixed ("2024", "二零二四", "十二",
// "三千", "13.5", "十三点五", "两"): digit by digit when it has no unit (十 百 千 万 亿), otherwise the
// value the units give; the decimal part digit by digit. None when the text is not such a number.
std::optional<std::string> number_value(std::u32string_view text);

// What kind of difference a recogniser makes a pair of unequal characters into.
enum class PairKind { kEqual, kHomophone, kNearHomophone, kLookAlike, kOther };
PairKind classify_pair(char32_t sub, char32_t src);

// The differences of one line against its run.
struct LineEvidence {
  std::size_t content = 0;        // the line's characters that are not robust punctuation
  double cost = 0;                // the alignment cost, less the cost of numbers equal in value
  std::size_t equal = 0;          // pairs equal by the robust key, and digits of equal numbers
  std::size_t sound = 0;          // homophones and near-homophones
  std::size_t look_alike = 0;
  std::size_t other = 0;          // other substitutions
  std::size_t transliterated = 0; // characters written for the sound of a Latin-letter word of the script
  std::size_t fillers = 0;        // hesitations the line adds
  std::size_t extra = 0;          // other characters the line adds
  std::size_t dropped = 0;        // script characters the line lacks (a Latin-letter word counts once)
};

// Weighs the ops of a full robust alignment of a line against its run.
LineEvidence weigh_differences(std::span<const AlignOp> ops);

// The differences are a recogniser's, not a rewording: most of the line's characters are equal to
// the run's or alike in sound or shape, and a third are equal unless nearly all are alike.
bool recogniser_like(const LineEvidence& ev);

// The confidence of a line. Without firm placement it is 1 − cost / content (numbers by value);
// a line whose run joins its neighbours' runs without a gap, and that shares most of its characters
// with the run, has each difference priced by how often recognisers make it.
double evidence_confidence(const LineEvidence& ev, bool firmly_placed);

}  // namespace lintora::inline align
