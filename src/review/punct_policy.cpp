/*
 * Turns each matched result's differences into its corrected text under the chosen punctuation
 * policy, then tidies the display lines. apply_punct_policy filters the differences with
 * without_punct and applies them with apply_diffs, or, for the source and space policies, applies
 * all of them after written_with_punct lets a mark take a blank's place, optionally follows with
 * punct_to_space, and always ends with fix_display_lines. Lines are split on LF and rejoined the
 * same way, and markup found by align::markup_length_at is kept out of every edit.
 */
#include "review/punct_policy.h"

#include <map>

#include "align/markup.h"
#include "encoding/unicode_props.h"
#include "review/text.h"

namespace lintora::inline review {

namespace {

constexpr std::u32string_view kOpeners = U"“‘「『《〈（【〔([\"'";
constexpr std::u32string_view kDashes = U"—―-－";
constexpr std::u32string_view kClosers = U"，。、；：！？…”’」』》〉）】〕,.;:!?)]";
constexpr std::u32string_view kClause = U"，。、；：！？…—,.;:!?～~·";

bool in(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }
// Narrower than is_white_space: only space, tab and U+3000 count, so line breaks and other white
// space survive blank trimming.
bool is_blank(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

struct Ch {
  char32_t c;
  // Byte offset and byte length of the character in the string it was read from.
  size_t at, len;
};

std::vector<Ch> chars_of(std::string_view s) {
  std::vector<Ch> out;
  out.reserve(s.size() / 2);
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const char32_t c = next_char(s, &i);
    out.push_back({c, at, i - at});
  }
  return out;
}

// Byte length of the run of markup that begins at `at`.
size_t markup_run(std::string_view s, size_t at) {
  size_t end = at;
  while (end < s.size()) {
    // A run is back-to-back markup pieces; the loop stops at the first byte where no markup
    // starts, so a run of length 0 means none begins at at.
    const size_t n = align::markup_length_at(s, end);
    if (n == 0) break;
    end += n;
  }
  return end - at;
}

// Where the markup that closes a line begins (the line's size when none does).
size_t trailing_markup_start(std::string_view line) {
  size_t tail = line.size();
  for (size_t at = 0; at < line.size();) {
    const size_t n = markup_run(line, at);
    if (n > 0) {
      // tail moves only for a run that reaches the end of the line, so markup in the middle never
      // counts and a line ending in text keeps tail at its size.
      if (at + n == line.size()) tail = at;
      at += n;
    } else {
      next_char(line, &at);
    }
  }
  return tail;
}

std::vector<std::string> split_lines(std::string_view s) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (;;) {
    const size_t nl = s.find('\n', from);
    // An input ending in LF yields an empty last line and an empty input one empty line, so
    // join_lines gives back the same text.
    if (nl == std::string_view::npos) {
      lines.emplace_back(s.substr(from));
      return lines;
    }
    lines.emplace_back(s.substr(from, nl - from));
    from = nl + 1;
  }
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// The text without blanks (space, tab, ideographic space) at either end.
std::string_view trim_blanks(std::string_view s) {
  auto chars = chars_of(s);
  size_t b = 0, e = chars.size();
  while (b < e && is_blank(chars[b].c)) ++b;
  while (e > b && is_blank(chars[e - 1].c)) --e;
  if (b == e) return {};
  // Offsets come from chars_of, so the cut always falls on character boundaries.
  return s.substr(chars[b].at, chars[e - 1].at + chars[e - 1].len - chars[b].at);
}

std::string_view trim_white(std::string_view s) {
  auto chars = chars_of(s);
  size_t b = 0, e = chars.size();
  while (b < e && is_white_space(chars[b].c)) ++b;
  while (e > b && is_white_space(chars[e - 1].c)) --e;
  if (b == e) return {};
  return s.substr(chars[b].at, chars[e - 1].at + chars[e - 1].len - chars[b].at);
}

}  // namespace

std::optional<PunctPolicy> punct_policy_of(std::string_view name) {
  if (name == "keep") return PunctPolicy::kKeep;
  if (name == "source") return PunctPolicy::kSource;
  if (name == "space") return PunctPolicy::kSpace;
  return std::nullopt;
}

const char* punct_policy_name(PunctPolicy policy) {
  switch (policy) {
    case PunctPolicy::kSource: return "source";
    case PunctPolicy::kSpace: return "space";
    // kKeep falls through to the same "keep" returned after the switch.
    case PunctPolicy::kKeep: break;
  }
  return "keep";
}

bool is_punct_diff(const DiffItem& d) {
  if (d.diff_type == "punct") return true;
  if (d.diff_type == "insert") return is_punct_only(d.src_char);
  if (d.diff_type == "delete") return is_punct_only(d.sub_char);
  // Any other type counts only when both sides are punctuation only, and one with both sides empty
  // is not a punctuation difference.
  return is_punct_only(d.sub_char) && is_punct_only(d.src_char) && !(d.sub_char.empty() && d.src_char.empty());
}

std::string apply_diffs(std::string_view text, std::span<const DiffItem> diffs) {
  if (diffs.empty()) return std::string(text);
  // position -> what goes in front; position -> (bytes replaced, replacement)
  std::map<size_t, std::string> inserts;
  std::map<size_t, std::pair<size_t, std::string>> swaps;
  auto char_len = [&](size_t p) {
    size_t i = p;
    next_char(text, &i);
    return i - p;
  };
  for (const DiffItem& d : diffs) {
    const size_t p = static_cast<size_t>(d.pos_sub);
    if (d.diff_type == "insert") {
      // Inserts at one position are concatenated in diff order with CR and LF removed; their
      // positions are not checked against markup.
      inserts[p] += without_line_ends(d.src_char);
      continue;
    }
    // Markup and line breaks belong to the subtitle: a difference never lands on them.
    if (p >= text.size() || text[p] == '\n' || text[p] == '\r' || align::markup_length_at(text, p) > 0) continue;
    // When two differences land on one position, the first one kept wins.
    if (swaps.count(p)) continue;
    // The span is sub_char when the text really holds it at p, else one character: a replace of 啊
    // at byte 3 of 你啊好 takes three bytes.
    size_t len = !d.sub_char.empty() && text.substr(p, d.sub_char.size()) == d.sub_char ? d.sub_char.size() : char_len(p);
    swaps[p] = {len, d.diff_type == "delete" ? std::string() : without_line_ends(d.src_char)};
  }
  std::string out;
  out.reserve(text.size() + 16);
  size_t at = 0;
  auto ins = inserts.begin();
  while (at < text.size()) {
    while (ins != inserts.end() && ins->first < at) ++ins;  // inside a replaced span: goes with it
    // An insert at the current position goes before whatever is written there, a replacement
    // included.
    if (ins != inserts.end() && ins->first == at) {
      out += ins->second;
      ++ins;
    }
    auto sw = swaps.find(at);
    if (sw != swaps.end()) {
      out += sw->second.second;
      at += sw->second.first;
      continue;
    }
    const size_t n = char_len(at);
    out.append(text.substr(at, n));
    at += n;
  }
  // What is left goes at the end, before the markup that closes the text.
  std::string rest;
  // Inserts at or past the end remain here: for text ab and an insert of 。 at byte 2, the loop
  // stops at byte 2 and 。 goes after b, ahead of any markup closing the last line.
  for (; ins != inserts.end(); ++ins) rest += ins->second;
  if (!rest.empty()) {
    const size_t line_start = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
    const size_t tail = line_start + trailing_markup_start(std::string_view(out).substr(line_start));
    out.insert(tail, rest);
  }
  return out;
}

std::string punct_to_space(std::string_view text) {
  std::vector<std::string> lines = split_lines(text);
  for (std::string& line : lines) {
    // Markup that opens and closes the line is cut off first and put back unchanged; max keeps
    // tail from falling before head.
    const size_t head = markup_run(line, 0);
    const size_t tail = std::max(head, head + trailing_markup_start(std::string_view(line).substr(head)));
    const std::string_view body = std::string_view(line).substr(head, tail - head);
    const std::vector<Ch> chars = chars_of(body);
    std::string spaced;
    for (size_t i = 0; i < chars.size();) {
      const Ch& ch = chars[i];
      if (!is_blank(ch.c) && !in(kClause, ch.c)) {
        spaced.append(body.substr(ch.at, ch.len));
        ++i;
        continue;
      }
      // a run of blanks with at least one clause mark becomes one space between two words
      size_t j = i;
      bool clause = false;
      while (j < chars.size() && is_blank(chars[j].c)) ++j;
      while (j < chars.size() && in(kClause, chars[j].c)) {
        clause = true;
        ++j;
      }
      // A blank run without a clause mark is left alone: only its first blank is copied and the
      // scan resumes at the next character.
      if (!clause) {
        spaced.append(body.substr(ch.at, ch.len));
        ++i;
        continue;
      }
      while (j < chars.size() && is_blank(chars[j].c)) ++j;
      // A space goes in only between two characters that are neither punctuation nor space, so
      // 你好，世界 gives 你好 世界 while 你好。 loses the mark and gets nothing.
      const bool word_before = i > 0 && !is_punct_or_space(chars[i - 1].c);
      const bool word_after = j < chars.size() && !is_punct_or_space(chars[j].c);
      if (word_before && word_after) spaced += ' ';
      i = j;
    }
    // trim_blanks drops blanks left at either end of the body, such as a blank run without clause
    // marks at its start.
    line = line.substr(0, head) + std::string(trim_blanks(spaced)) + line.substr(tail);
  }
  return join_lines(lines);
}

std::string fix_display_lines(std::string_view text) {
  // A single line has no neighbour to move marks to, so it is returned as is.
  if (text.find('\n') == std::string_view::npos) return std::string(text);
  std::vector<std::string> lines = split_lines(text);
  // closing marks at the head of a line go to the end of the previous one
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto chars = chars_of(lines[i]);
    size_t n = 0;
    while (n < chars.size() && in(kClosers, chars[n].c)) ++n;
    // Skipped when the line is closers only, which the third pass handles, or when the previous
    // line is empty or white space, which would then hold only the mark.
    if (n == 0 || n == chars.size() || trim_white(lines[i - 1]).empty()) continue;
    const size_t bytes = chars[n].at;
    lines[i - 1] += lines[i].substr(0, bytes);
    lines[i].erase(0, bytes);
  }
  // openers and dashes at the end of a line go to the start of the next one
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const auto chars = chars_of(lines[i]);
    size_t n = chars.size();
    while (n > 0 && (in(kOpeners, chars[n - 1].c) || in(kDashes, chars[n - 1].c))) --n;
    // A line of openers and dashes only is left for the third pass; blanks before the moved marks
    // are trimmed from the line that keeps its text.
    if (n == chars.size() || n == 0) continue;
    const std::string moved = lines[i].substr(chars[n].at);
    lines[i].erase(chars[n].at);
    std::string_view kept = lines[i];
    auto kc = chars_of(kept);
    size_t e = kc.size();
    while (e > 0 && is_blank(kc[e - 1].c)) --e;
    lines[i].erase(e == 0 ? 0 : kc[e - 1].at + kc[e - 1].len);
    lines[i + 1] = moved + lines[i + 1];
  }
  // a line of punctuation only joins a neighbour
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string trimmed(trim_white(line));
    // Empty or white-space lines stay as they are, as do lines holding anything but punctuation.
    if (trimmed.empty() || !is_punct_only(line)) {
      out.push_back(line);
      continue;
    }
    bool only_openers = true;
    for (const Ch& c : chars_of(trimmed)) only_openers = only_openers && in(kOpeners, c.c);
    // Openers join the next line; other marks join the last line already kept, or the next line
    // when none is kept yet; a lone line with nothing to join stays.
    if (only_openers && i + 1 < lines.size()) {
      lines[i + 1] = trimmed + lines[i + 1];
    } else if (!out.empty()) {
      out.back() += trimmed;
    } else if (i + 1 < lines.size()) {
      lines[i + 1] = trimmed + lines[i + 1];
    } else {
      out.push_back(line);
    }
  }
  return join_lines(out);
}

std::vector<DiffItem> without_punct(const std::vector<DiffItem>& diffs) {
  std::vector<DiffItem> out;
  out.reserve(diffs.size());
  for (const DiffItem& d : diffs) {
    if (is_punct_diff(d)) continue;
    // A subtitle character matched against a script mark becomes a delete with no src_char or
    // hint, so keep drops the character instead of writing the mark.
    if (d.diff_type == "replace" && !d.src_char.empty() && is_punct_only(d.src_char)) {
      DiffItem del = d;
      del.diff_type = "delete";
      del.src_char.clear();
      del.hint.clear();
      out.push_back(std::move(del));
    } else {
      out.push_back(d);
    }
  }
  return out;
}

namespace {

// The differences written when punctuation comes from the script: a mark put in where the subtitle
// has a blank takes the blank's place (the blank was the recogniser's way to write the break).
std::vector<DiffItem> written_with_punct(std::string_view text, const std::vector<DiffItem>& diffs) {
  std::vector<DiffItem> out = diffs;
  for (DiffItem& d : out) {
    // For text 你好 世界 and an insert of ， at byte 6, the blank there becomes the replaced sub_char,
    // so the mark takes its place rather than standing beside it.
    if (d.diff_type != "insert" || d.src_char.empty() || !is_punct_only(d.src_char)) continue;
    size_t i = static_cast<size_t>(d.pos_sub);
    // Positions at or past the end, and positions not on a blank, stay inserts.
    if (i >= text.size()) continue;
    const size_t at = i;
    if (!is_blank(next_char(text, &i))) continue;
    d.diff_type = "replace";
    d.sub_char = std::string(text.substr(at, i - at));
  }
  return out;
}

}  // namespace

void apply_punct_policy(std::vector<SubtitleResult>& results, std::span<const Subtitle> subs, PunctPolicy policy,
                        bool flag_punct) {
  for (size_t i = 0; i < results.size() && i < subs.size(); ++i) {
    SubtitleResult& r = results[i];
    if (!r.matched) continue;
    const std::string& text = subs[i].text;
    std::vector<DiffItem> listed = without_punct(r.diffs);
    // Keep writes only the non-punctuation differences; source and space write all of them, space
    // then turning clause marks into spaces.
    if (policy == PunctPolicy::kKeep) {
      r.corrected_text = apply_diffs(text, listed);
    } else {
      std::string full = apply_diffs(text, written_with_punct(text, r.diffs));
      r.corrected_text = policy == PunctPolicy::kSpace ? punct_to_space(full) : std::move(full);
    }
    // Runs under every policy, after all marks are in place.
    r.corrected_text = fix_display_lines(r.corrected_text);
    // Only source with flag_punct keeps the full list; under every other combination the filtered
    // list replaces it.
    if (!(policy == PunctPolicy::kSource && flag_punct)) r.diffs = std::move(listed);
  }
}

}  // namespace lintora::inline review
