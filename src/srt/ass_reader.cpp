// ASS/SSA reader: Dialogue lines of the [Events] section, read through its Format line.
#include <algorithm>
#include <cstdint>

#include "srt/cue_text_guard.h"
#include "srt/subtitle_readers.h"
#include "srt/subtitle_text.h"

namespace lintora::inline srt::subtitle {

namespace {

constexpr uint64_t kMaxTimeMs = 86'400'000;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Comparison after ASCII lower-casing of s; the wanted text is already lower case.
// (No other character lower-cases to a letter used by the names compared here.)
bool lower_equals(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t k = 0; k < s.size(); ++k)
    if (ascii_lower(s[k]) != lower[k]) return false;
  return true;
}

bool lower_starts_with(std::string_view s, std::string_view lower) {
  return s.size() >= lower.size() && lower_equals(s.substr(0, lower.size()), lower);
}

// "H:MM:SS.hh": the fraction always counts hundredths.
std::optional<uint64_t> parse_ass_time(std::string_view text) {
  text = trim(text);
  const size_t c1 = text.find(':');
  if (c1 == std::string_view::npos) return std::nullopt;
  const size_t c2 = text.find(':', c1 + 1);
  if (c2 == std::string_view::npos || text.find(':', c2 + 1) != std::string_view::npos) return std::nullopt;
  const auto hours = parse_number(trim(text.substr(0, c1)));
  const auto minutes = parse_number(trim(text.substr(c1 + 1, c2 - c1 - 1)));
  if (!hours || !minutes) return std::nullopt;
  const std::string_view third = trim(text.substr(c2 + 1));
  const size_t dot = third.find('.');
  const auto seconds = parse_number(third.substr(0, dot));
  if (!seconds) return std::nullopt;
  uint64_t hundredths = 0;
  if (dot != std::string_view::npos) {
    const auto h = parse_number(trim(third.substr(dot + 1)));
    if (!h) return std::nullopt;
    hundredths = *h;
  }
  uint64_t total = 0, part;
  for (auto [value, scale] : {std::pair{*hours, uint64_t{3'600'000}}, std::pair{*minutes, uint64_t{60'000}},
                              std::pair{*seconds, uint64_t{1000}}, std::pair{hundredths, uint64_t{10}}}) {
    if (__builtin_mul_overflow(value, scale, &part) || __builtin_add_overflow(total, part, &total))
      return std::nullopt;
  }
  if (total > kMaxTimeMs) return std::nullopt;
  return total;
}

// "\N" and "\n" in the dialogue text become line feeds; a backslash the writer marked stays text.
std::string unescape_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    bool literal = false;
    const size_t escape = text[k] == '\\' ? ass_break_escape(text.substr(k), &literal) : 0;
    if (escape == 0) {
      out.push_back(text[k]);
    } else if (literal) {
      out.push_back('\\');  // a marked backslash: the letter after it is read next, as text
      k += escape - 1;
    } else {
      out.push_back('\n');
      k += escape - 1;
    }
  }
  return out;
}

// The pieces of a dialogue text between its "\N" and "\n" escapes, read as unescape_line_breaks does.
TextPlace dialogue_place(std::string_view raw, std::string_view text) {
  TextPlace place;
  place.breaks = TextPlace::Breaks::kAssEscape;
  place.head = raw;
  size_t piece = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\\' && k + 1 < text.size() && (text[k + 1] == 'N' || text[k + 1] == 'n')) {
      place.lines.push_back(text.substr(piece, k - piece));
      piece = k + 2;
      ++k;
    }
  }
  place.lines.push_back(text.substr(piece));
  return place;
}

// Where Start, End and Text sit in the Format line's field list (first name equal ignoring
// ASCII case), and how many fields it has.
struct FieldPositions {
  size_t count = 0;
  std::optional<size_t> start, end, text;
};

FieldPositions read_format(std::string_view list) {
  FieldPositions fields;
  for (;;) {
    const size_t comma = list.find(',');
    const std::string_view name = trim(list.substr(0, comma));
    if (!fields.start && lower_equals(name, "start")) fields.start = fields.count;
    if (!fields.end && lower_equals(name, "end")) fields.end = fields.count;
    if (!fields.text && lower_equals(name, "text")) fields.text = fields.count;
    ++fields.count;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return fields;
}

struct DialogueValues {
  std::optional<std::string_view> start, end, text;
};

// A line with k >= 2 fields splits into k values at its first k - 1 commas (the last keeps any
// further commas; missing values are empty); with fewer fields the whole text is one value.
// Only the values up to the last wanted position are looked at, so a long field list costs
// nothing per line.
DialogueValues split_dialogue(std::string_view rest, const FieldPositions& fields) {
  DialogueValues values;
  size_t wanted = 0;
  for (const auto& p : {fields.start, fields.end, fields.text})
    if (p) wanted = std::max(wanted, *p + 1);
  const size_t value_count = fields.count < 2 ? 1 : fields.count;
  bool exhausted = false;
  for (size_t k = 0; k < wanted && k < value_count; ++k) {
    std::string_view value;
    if (!exhausted) {
      const size_t comma = k + 1 < value_count ? rest.find(',') : std::string_view::npos;
      value = rest.substr(0, comma);
      if (comma == std::string_view::npos) {
        exhausted = true;
      } else {
        rest.remove_prefix(comma + 1);
      }
    }
    value = trim(value);
    if (fields.start == k) values.start = value;
    if (fields.end == k) values.end = value;
    if (fields.text == k) values.text = value;
  }
  return values;
}

}  // namespace

ReadOutcome read_ass(const std::vector<std::string_view>& lines, bool* is_ssa, bool with_places) {
  ReadOutcome out;
  bool ssa = false;
  bool in_events = false;
  FieldPositions fields;
  uint32_t number = 1;

  for (std::string_view raw : lines) {
    const std::string_view line = trim(raw);
    if (line.empty()) continue;
    if (lower_equals(line, "scripttype: v4.00") || lower_equals(line, "scripttype: v4.0")) ssa = true;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      in_events = lower_equals(trim(line.substr(1, line.size() - 2)), "events");
      continue;
    }
    if (!in_events) continue;
    if (lower_starts_with(line, "format:")) {
      fields = read_format(line.substr(7));
      continue;
    }
    if (!line.starts_with("Dialogue:")) continue;

    const DialogueValues values = split_dialogue(line.substr(9), fields);
    if (!values.text || values.text->empty()) continue;
    const uint64_t start = values.start ? parse_ass_time(*values.start).value_or(0) : 0;
    const std::optional<uint64_t> end = values.end ? parse_ass_time(*values.end) : std::nullopt;
    out.subtitles.push_back(
        Subtitle{number, start, end ? effective_end(start, *end) : start + 1000, unescape_line_breaks(*values.text)});
    if (with_places) out.places.push_back(dialogue_place(raw, *values.text));
    ++number;
  }
  if (out.subtitles.empty()) out.warning = std::string(kNoEntries);
  if (is_ssa) *is_ssa = ssa;
  return out;
}

}  // namespace lintora::inline srt::subtitle
