// The records that cross between the page and the native side, with their JSON forms.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/decode.h"
#include "core/json.h"

namespace lintora::inline core {

// One subtitle entry; several lines joined by "\n".
struct Subtitle {
  uint32_t index = 0;
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  std::string text;
  bool operator==(const Subtitle&) const = default;
};

// Result of reading a subtitle file.
struct ParseResult {
  std::vector<Subtitle> subtitles;
  std::string format;
  std::string encoding;
  std::optional<std::string> warning;
};

// Result of reading a source document.
struct SourceResult {
  std::string text;
  std::string encoding;
  uint64_t chars = 0;
  std::optional<std::string> warning;
};

// One character difference; positions are UTF-8 byte offsets.
struct DiffItem {
  std::string diff_type;
  std::string sub_char;
  std::string src_char;
  uint64_t pos_sub = 0;
  uint64_t pos_src = 0;
  std::string hint;
  bool operator==(const DiffItem&) const = default;
};

// Alignment result for one subtitle.
struct SubtitleResult {
  uint32_t index = 0;
  bool matched = false;
  double confidence = 0;
  std::string source_text;
  std::string corrected_text;
  std::vector<DiffItem> diffs;
  std::string note;
  bool operator==(const SubtitleResult&) const = default;
};

// Options of the alignment command.
struct AlignOptions {
  bool flag_punct = true;
  // "robust" selects the global locating mode; absent or "exact" the plain engine.
  std::optional<std::string> mode;
};

// The ticked entries of a list: by number, or by position from 0 where numbers repeat (two files
// joined: 1, 2, 1, 2), so that ticking one entry never ticks another with the same number.
class AppliedSet {
 public:
  AppliedSet(std::vector<uint32_t> indices) : values_(sorted(std::move(indices))) {}  // by number
  AppliedSet(std::initializer_list<uint32_t> indices) : AppliedSet(std::vector<uint32_t>(indices)) {}
  static AppliedSet at_positions(std::vector<uint32_t> positions) {
    AppliedSet set(std::move(positions));
    set.by_position_ = true;
    return set;
  }
  // Whether the entry at `position`, numbered `index`, is ticked.
  bool has(size_t position, uint32_t index) const;

 private:
  static std::vector<uint32_t> sorted(std::vector<uint32_t> v);
  std::vector<uint32_t> values_;
  bool by_position_ = false;
};

Json to_json(const Subtitle& s);
Json to_json(const ParseResult& r);
Json to_json(const SourceResult& r);
Json to_json(const DiffItem& d);
Json to_json(const SubtitleResult& r);

template <class T>
Json to_json(const std::vector<T>& items) {
  Json arr = Json::array();
  for (const auto& item : items) arr.push_back(to_json(item));
  return arr;
}

// The same JSON forms appended as text, byte for byte what dump_json(to_json(x)) gives, without
// building the tree (the answers of large imports and alignments).
void write_json(std::string& out, const Subtitle& s);
void write_json(std::string& out, const ParseResult& r);
void write_json(std::string& out, const SourceResult& r);
void write_json(std::string& out, const DiffItem& d);
void write_json(std::string& out, const SubtitleResult& r);

template <class T>
void write_json(std::string& out, const std::vector<T>& items) {
  out.push_back('[');
  for (size_t k = 0; k < items.size(); ++k) {
    if (k != 0) out.push_back(',');
    write_json(out, items[k]);
  }
  out.push_back(']');
}

template <class T>
std::string to_json_text(const T& value) {
  std::string out;
  write_json(out, value);
  return out;
}

template <>
struct Decode<Subtitle> {
  static Result<Subtitle> from(const Json& v);
};
template <>
struct Decode<DiffItem> {
  static Result<DiffItem> from(const Json& v);
};
template <>
struct Decode<SubtitleResult> {
  static Result<SubtitleResult> from(const Json& v);
};
template <>
struct Decode<AlignOptions> {
  static Result<AlignOptions> from(const Json& v);
};

}  // namespace lintora::inline core
