// Lines, white space, numbers, time stamps and timing lines shared by the subtitle readers.
#include "srt/subtitle_text.h"

#include "encoding/encode_text.h"
#include "srt/subtitle_readers.h"

namespace lintora::inline srt::subtitle {

namespace {

// Decodes the UTF-8 character starting at s[i]; returns its length (1 for a stray byte, which
// is never white space).
size_t char_at(std::string_view s, size_t i, char32_t* cp) {
  size_t next = i;
  *cp = next_code_point(s, &next);
  return next - i;
}

constexpr std::string_view kArrow = "\xE2\x86\x92";  // U+2192

// Most lines are ASCII or CJK text: white space is decided from the first byte where it can be.
constexpr bool is_ascii_space(unsigned char b) { return (b >= 0x09 && b <= 0x0D) || b == 0x20; }

// Whether a character led by byte b (>= 0x80) may decode to white space: U+0085 and U+00A0 (C2),
// U+1680, U+2000 to U+205F and U+3000 (E1 to E3), and the overlong forms that next_code_point
// reads as such (C0, E0, F0). Any other lead gives a character that is not white space, or a stray.
constexpr bool may_lead_space(unsigned char b) { return b == 0xC0 || b == 0xC2 || (b >= 0xE0 && b <= 0xE3) || b == 0xF0; }

// The first of the bytes `set` in s from `from`, or npos (a plain loop: find_first_of searches the
// set once per byte).
template <size_t N>
size_t find_byte_of(std::string_view s, const char (&set)[N], size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i)
    for (size_t k = 0; k + 1 < N; ++k)
      if (s[i] == set[k]) return i;
  return std::string_view::npos;
}

// Multiplies and adds in 64 bits; false on overflow.
bool mul_add(uint64_t& acc, uint64_t a, uint64_t b) {
  uint64_t product;
  if (__builtin_mul_overflow(a, b, &product)) return false;
  return !__builtin_add_overflow(acc, product, &acc);
}

constexpr uint64_t kMaxTimeMs = 86'400'000;

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // subtitle files run about 20 bytes a line; reserved room that stays unused costs nothing
  lines.reserve(text.size() / 16 + 1);
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::string_view trim_start(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (!is_ascii_space(b)) break;
      ++i;
      continue;
    }
    if (!may_lead_space(b)) break;
    char32_t cp;
    size_t len = char_at(s, i, &cp);
    if (!is_white_space(cp)) break;
    i += len;
  }
  return s.substr(i);
}

std::string_view trim(std::string_view s) {
  s = trim_start(s);
  size_t end = s.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) {
      if (!is_ascii_space(last)) break;
      --end;
      continue;
    }
    // step back to the start of the last character
    size_t begin = end - 1;
    while (begin > 0 && end - begin < 4 && (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80) --begin;
    if (!may_lead_space(static_cast<unsigned char>(s[begin]))) break;
    char32_t cp;
    size_t len = char_at(s, begin, &cp);
    if (begin + len != end) break;  // a stray byte: not white space
    if (!is_white_space(cp)) break;
    end = begin;
  }
  return s.substr(0, end);
}

std::optional<uint64_t> parse_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(v, uint64_t{10}, &v) || __builtin_add_overflow(v, uint64_t(c - '0'), &v))
      return std::nullopt;
  }
  return v;
}

std::optional<uint32_t> parse_number_u32(std::string_view s) {
  auto v = parse_number(s);
  if (!v || *v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

std::optional<uint64_t> parse_time(std::string_view token) {
  token = trim(token);
  if (token.empty()) return std::nullopt;
  const size_t last_colon = token.rfind(':');
  const std::string_view last = last_colon == std::string_view::npos ? token : token.substr(last_colon + 1);

  std::string_view seconds_text = last, fraction = "0";
  const size_t mark = find_byte_of(last, ",.");
  if (mark != std::string_view::npos) {
    seconds_text = last.substr(0, mark);
    fraction = last.substr(mark + 1);
  }
  const auto seconds = parse_number(trim(seconds_text));
  if (!seconds) return std::nullopt;

  uint64_t millis = 0;
  if (!fraction.empty()) {
    // pad on the right to three digits, keep the first three
    fraction = trim(fraction);
    char digits[3] = {'0', '0', '0'};
    for (size_t k = 0; k < 3 && k < fraction.size(); ++k) digits[k] = fraction[k];
    const auto ms = parse_number(std::string_view(digits, 3));
    if (!ms) return std::nullopt;
    millis = *ms;
  }

  // earlier parts, from the one before the last towards the first: minutes, hours, then x60 each
  uint64_t weighted_seconds = 0;
  uint64_t weight = 60;
  bool weight_overflow = false;
  size_t end = last_colon;
  while (end != std::string_view::npos) {
    const size_t colon = end == 0 ? std::string_view::npos : token.rfind(':', end - 1);
    const size_t begin = colon == std::string_view::npos ? 0 : colon + 1;
    const auto part = parse_number(trim(token.substr(begin, end - begin)));
    if (!part) return std::nullopt;
    if (*part != 0 && (weight_overflow || !mul_add(weighted_seconds, *part, weight))) return std::nullopt;
    if (!weight_overflow) weight_overflow = __builtin_mul_overflow(weight, uint64_t{60}, &weight);
    end = colon;
  }

  uint64_t total = 0;
  if (!mul_add(total, weighted_seconds, 1000) || !mul_add(total, *seconds, 1000) ||
      __builtin_add_overflow(total, millis, &total))
    return std::nullopt;
  if (total > kMaxTimeMs) return std::nullopt;
  return total;
}

std::optional<TimeRange> parse_timing_line(std::string_view line, std::string* rest) {
  std::optional<uint64_t> start, end;
  if (rest) rest->clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    size_t j = find_byte_of(line, " \t", i);
    if (j == std::string_view::npos) j = line.size();
    const std::string_view token = line.substr(i, j - i);
    i = j;
    if (token == "-->" || token == "->" || token == kArrow || token == "-") continue;
    if (auto t = parse_time(token)) {
      if (!start) {
        start = t;
      } else if (!end) {
        end = t;
      }
      continue;
    }
    if (rest) {
      if (!rest->empty()) rest->push_back(' ');
      rest->append(token);
    }
  }
  if (!start || !end) return std::nullopt;
  return TimeRange{*start, *end};
}

bool is_timing_line(std::string_view line) {
  line = trim_start(line);
  // The first part of the time is a number: most text lines end here.
  if (line.empty() || !((line[0] >= '0' && line[0] <= '9') || line[0] == '+')) return false;
  size_t cut = find_byte_of(line, " \t->");
  const size_t arrow = line.find(kArrow);
  if (arrow < cut) cut = arrow;
  const std::string_view piece = line.substr(0, cut);
  return piece.find(':') != std::string_view::npos && parse_time(piece).has_value();
}

uint64_t effective_end(uint64_t start_ms, uint64_t end_ms) { return start_ms < end_ms ? end_ms : start_ms + 1000; }

std::string join_trimmed(const std::vector<std::string_view>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t k = from; k < to; ++k) {
    if (k != from) text.push_back('\n');
    text.append(trim(lines[k]));
  }
  return text;
}

TextPlace lines_place(const std::vector<std::string_view>& lines, size_t head, size_t from, size_t to) {
  TextPlace place;
  place.head = lines[head];
  place.lines.reserve(to - from);
  for (size_t k = from; k < to; ++k) place.lines.push_back(trim(lines[k]));
  return place;
}

}  // namespace lintora::inline srt::subtitle
