// Shared pieces of the subtitle readers: lines, white space, numbers and time stamps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/unicode_props.h"

namespace lintora::inline srt::subtitle {

// Splits at line feeds, dropping a carriage return before each; no empty line after a final line feed.
std::vector<std::string_view> split_lines(std::string_view text);

// Removes white space at both ends / at the start.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);

// One or more ASCII digits, optionally after "+"; nullopt when not a number or too large.
std::optional<uint64_t> parse_number(std::string_view s);
std::optional<uint32_t> parse_number_u32(std::string_view s);

// A time token ("00:01:02,500", "1:02", "62") in milliseconds, at most 24 hours; nullopt otherwise.
std::optional<uint64_t> parse_time(std::string_view token);

// Start and end of a trimmed timing line; when rest is given it receives the tokens that are not
// times, joined by single spaces.
struct TimeRange {
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
};
std::optional<TimeRange> parse_timing_line(std::string_view line, std::string* rest = nullptr);

// Whether the line starts with a time that contains ":" (the text reader's and SRT's block test).
bool is_timing_line(std::string_view line);

// The stored end: end when start < end, otherwise start + 1000.
uint64_t effective_end(uint64_t start_ms, uint64_t end_ms);

// Joins lines[from, to) each trimmed, with "\n".
std::string join_trimmed(const std::vector<std::string_view>& lines, size_t from, size_t to);

struct TextPlace;
// The place of a text made of lines[from, to), each trimmed, after the timing line lines[head].
TextPlace lines_place(const std::vector<std::string_view>& lines, size_t head, size_t from, size_t to);

}  // namespace lintora::inline srt::subtitle
