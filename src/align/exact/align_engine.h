// The alignment run: locate every subtitle in the source, refine the boundaries between
// consecutive subtitles, match each one inside its range and turn the match into a result.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "align/align_progress.h"
#include "align/kernels/char_align.h"
#include "align/kernels/dp_core.h"
#include "align/exact/gram_index.h"
#include "align/normalize.h"
#include "core/records.h"

namespace lintora::inline align {

inline constexpr const char* kNoteEmptySubtitle = "空字幕，跳过";
inline constexpr const char* kNoteEmptyRange = "区间为空，未匹配";
inline constexpr const char* kNoteEmptyMatch = "匹配区间为空";
inline constexpr const char* kNoteHigh = "高置信";
inline constexpr const char* kNoteMiddle = "中置信";
inline constexpr const char* kNoteLow = "低置信，建议人工确认";
inline constexpr const char* kNoteUnmatched = "未匹配到原文，未修正（低置信）";

// The source of one run: normalised, with group numbers, and indexed by four-character grams.
// It can be moved but not copied: the index reads the folded characters where they are.
struct PreparedSource {
  NormalizedText text;
  ClassedChars chars;
  GramIndex grams;

  size_t size() const { return text.folded.size(); }
  CharsView view(size_t from, size_t to) const { return view_of(chars).sub(from, to); }
};

// One subtitle, normalised and with group numbers.
struct PreparedSubtitle {
  NormalizedText text;
  ClassedChars chars;

  size_t size() const { return text.folded.size(); }
  CharsView view() const { return view_of(chars); }
};

PreparedSource prepare_source(std::string_view source);
PreparedSubtitle prepare_subtitle(std::string_view text);

// Up to four anchor positions for a subtitle of at least four characters near the cursor,
// strongest gram cluster first.
std::vector<size_t> find_anchors(const PreparedSource& src, std::span<const char32_t> sub, size_t cursor);

// Estimated start of every subtitle; never decreasing, possibly past the source's end.
std::vector<size_t> estimate_starts(const PreparedSource& src, std::span<const PreparedSubtitle> subs,
                                    DpWorkspace& ws, AlignProgress* progress = nullptr);

// The n + 1 boundaries of the subtitles' ranges after the two refinement passes.
std::vector<size_t> refine_boundaries(const PreparedSource& src, std::span<const PreparedSubtitle> subs,
                                      std::span<const size_t> starts, DpWorkspace& ws,
                                      AlignProgress* progress = nullptr);
// The same two passes over given boundaries b (n + 1 of them); b[0] and b[n] stay.
std::vector<size_t> refine_bounds(const PreparedSource& src, std::span<const PreparedSubtitle> subs,
                                  std::vector<size_t> b, DpWorkspace& ws, AlignProgress* progress = nullptr);

// Confidence of an alignment of cost `cost` for a subtitle of `length` folded characters.
double confidence_of(double cost, size_t length);
// The note of an aligned subtitle.
std::string note_for(bool matched, double confidence);
// A result that made no alignment: not matched, its own text as the corrected text.
SubtitleResult unaligned_result(const Subtitle& subtitle, const char* note);

// The source's written characters of [s, e) (e > s), with the white space inside the run.
std::string source_run_text(const PreparedSource& src, size_t s, size_t e);
// The run [s, e) laid out on the subtitle text's own lines.
std::string lay_out_on_lines(std::string_view subtitle_text, std::string_view source_text);

// The corrected text of an aligned subtitle: the source run laid out on the subtitle's lines, with the
// subtitle's markup put back between the same characters (ops over sub_len subtitle and run_len
// source characters).
std::string corrected_with_markup(std::string_view subtitle_text, std::span<const AlignOp> ops, size_t sub_len,
                                  size_t run_len, std::string_view source_text);

// The aligned result of a subtitle against the source run [s, e) (both non-empty); the alignment
// itself goes to `alignment` when given.
SubtitleResult align_to_run(const Subtitle& subtitle, const PreparedSubtitle& sub, const PreparedSource& src,
                            size_t s, size_t e, bool flag_punct, DpWorkspace& ws, Alignment* alignment = nullptr);
// Final matching of a subtitle inside its range [a, b) (b already cut at the source's end).
SubtitleResult match_in_range(const Subtitle& subtitle, const PreparedSubtitle& sub, const PreparedSource& src,
                              size_t a, size_t b, bool flag_punct, DpWorkspace& ws);

// Final matching of every subtitle i inside its range [b[i], min(b[i + 1], source size)), as
// match_in_range gives it one by one.
std::vector<SubtitleResult> match_in_ranges(std::span<const Subtitle> subtitles, std::span<const PreparedSubtitle> subs,
                                            const PreparedSource& src, std::span<const size_t> b, bool flag_punct,
                                            DpWorkspace& ws, AlignProgress* progress = nullptr);

// The whole run in order: one result per subtitle, in the subtitles' order. Progress, when given,
// advances through locating, refinement and matching; finishing it is the caller's.
std::vector<SubtitleResult> run_exact_align(std::span<const Subtitle> subtitles, std::string_view source,
                                            bool flag_punct, AlignProgress* progress = nullptr);

}  // namespace lintora::inline align
