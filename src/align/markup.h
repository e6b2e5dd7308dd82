// Subtitle markup that is never text: ASS override blocks and escapes, SRT/WebVTT tags.
#pragma once

#include <cstddef>
#include <string>
#include <span>
#include <string_view>

namespace lintora::inline align {

// Byte length of the markup that begins at byte `at` of a subtitle text, 0 when none begins there:
// an ASS override block "{...}", the ASS escapes \N \n \h, or a tag "<i>", "</font>", "<v 名字>",
// "<c.x>", "<00:01.000>" (a "<" followed by a letter, a digit or "/", closed on the same line).
size_t markup_length_at(std::string_view text, size_t at);

// The text without its markup.
std::string strip_markup(std::string_view text);

// Puts the markup of a subtitle back into the text that replaces it. `kept_before_source[k]` is the
// character of `replacement` (counting characters that are not white space) in front of which the
// markup standing before the subtitle's k-th kept character goes; it holds one entry per kept
// character plus one for the end. Markup keeps its order; markup after the last kept character goes
// to the end.
std::string reinsert_markup(std::string_view subtitle, std::string_view replacement,
                            std::span<const size_t> kept_before_source);

}  // namespace lintora::inline align
