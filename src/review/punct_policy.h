// How the engine's answer becomes the corrected texts and the differences the review lists, under
// the subtitle punctuation policy:
// - keep (保留字幕原样): corrections change characters only; the subtitle's own punctuation, spaces,
//   line breaks and markup stay, and punctuation-only differences are not listed;
// - source (按原文补全): punctuation is copied from the script as well;
// - space (标点转空格): as source, then each run of clause punctuation becomes one space (none at
//   line ends); punctuation-only differences are not listed.
// Every corrected text is the subtitle with differences applied, so its line breaks stay after the
// same characters, nothing of the script's layout (paragraph breaks, CR) enters it, and every listed
// difference is one that is written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace lintora::inline review {

enum class PunctPolicy { kKeep, kSource, kSpace };

// "keep", "source" or "space"; nullopt for anything else.
std::optional<PunctPolicy> punct_policy_of(std::string_view name);
const char* punct_policy_name(PunctPolicy policy);

// A difference that concerns punctuation or white space only.
bool is_punct_diff(const DiffItem& d);

// The subtitle text with the given differences applied at their subtitle byte offsets: a replace
// swaps its subtitle characters (sub_char, one character when sub_char is not found there), a delete
// drops its character, an insert goes in front of the character at its position (at the end, in
// front of any closing markup). Markup and line breaks are never touched, and no CR or LF of a
// difference enters the text. Any subset of a row's differences may be applied this way.
std::string apply_diffs(std::string_view text, std::span<const DiffItem> diffs);

// Clause punctuation becomes one space; no space at the start or end of a line (markup that opens or
// closes the line does not count as its start or end).
std::string punct_to_space(std::string_view text);

// Display lines never end on an opening quote or a dash (it moves to the next line), never begin with
// a closing mark (it moves to the previous line) and never hold punctuation only (such a line joins a
// neighbour: openers the next line, anything else the previous).
std::string fix_display_lines(std::string_view text);

// The listed differences without punctuation: punctuation-only ones dropped, and a subtitle character
// matched against a script mark is an extra character (a delete), not a mark to put in.
std::vector<DiffItem> without_punct(const std::vector<DiffItem>& diffs);

// Applies the policy to matched results in place; subs are the subtitles in result order. The engine
// is expected to have run with punctuation differences on; `flag_punct` is the user's choice whether
// punctuation differences are listed (only the source policy ever lists them).
void apply_punct_policy(std::vector<SubtitleResult>& results, std::span<const Subtitle> subs, PunctPolicy policy,
                        bool flag_punct);

}  // namespace lintora::inline review
