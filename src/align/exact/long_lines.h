// Bounds on what one subtitle may cost: the exact mode refuses a line too long for its tables, the
// robust mode aligns such a line in pieces and joins their results.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "align/align_progress.h"
#include "core/records.h"
#include "core/result.h"

namespace lintora::inline align {

// Characters (white space and markup not counted) a subtitle may have in the exact mode: its
// alignment table grows with the square of the length.
inline constexpr size_t kMaxExactLineChars = 5000;
// Characters of one piece of a longer subtitle in the robust mode.
inline constexpr size_t kRobustPieceChars = 1000;

// Refuses the first subtitle longer than kMaxExactLineChars:
// "第 {position} 条字幕（编号 {index}）过长（{n} 字），超过 5000 字上限，请拆分后再校对，或勾选智能定位".
Status check_exact_line_lengths(std::span<const Subtitle> subtitles);

// Byte offsets where a text is cut into pieces of about kRobustPieceChars characters, preferring a
// cut after punctuation or white space; never inside markup or a character with its attachments.
// Empty when the text needs no cut.
std::vector<size_t> piece_cuts(std::string_view text, size_t piece_chars = kRobustPieceChars);

// The robust mode with long subtitles aligned piece by piece: one result per subtitle, in order.
std::vector<SubtitleResult> run_robust_align_bounded(std::span<const Subtitle> subtitles, std::string_view source,
                                                     bool flag_punct, AlignProgress* progress = nullptr);

}  // namespace lintora::align
