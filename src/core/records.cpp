// JSON forms of the shared records: one key list per record for both directions, strict on the way in.
#include "core/records.h"

#include <algorithm>
#include <cstdint>

#include "core/json_text.h"
#include "core/record_fields.h"

namespace lintora::inline core {

// Takes the list by value and hands it back in ascending order, which the binary search in has
// needs; duplicates stay and do no harm to the search.
std::vector<uint32_t> AppliedSet::sorted(std::vector<uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

bool AppliedSet::has(size_t position, uint32_t index) const {
  // The set holds 32-bit keys, so a larger position can never be in it; narrowing it instead would
  // make position 4294967296 wrap to 0 and match an entry of 0.
  if (by_position_ && position > UINT32_MAX) return false;
  const uint32_t key = by_position_ ? static_cast<uint32_t>(position) : index;
  return std::binary_search(values_.begin(), values_.end(), key);
}

namespace {

// An absent text still writes its key, with null as the value.
Json opt_text(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Each tuple gives both the key order of the written object and the order in which decoding checks
// keys, so the first missing key in this order is the one reported.
constexpr auto kSubtitleFields = std::tuple{field("index", &Subtitle::index),
                                            field("start_ms", &Subtitle::start_ms),
                                            field("end_ms", &Subtitle::end_ms),
                                            field("text", &Subtitle::text)};
constexpr auto kDiffItemFields = std::tuple{field("diff_type", &DiffItem::diff_type),
                                            field("sub_char", &DiffItem::sub_char),
                                            field("src_char", &DiffItem::src_char),
                                            field("pos_sub", &DiffItem::pos_sub),
                                            field("pos_src", &DiffItem::pos_src),
                                            field("hint", &DiffItem::hint)};
constexpr auto kSubtitleResultFields = std::tuple{field("index", &SubtitleResult::index),
                                                  field("matched", &SubtitleResult::matched),
                                                  field("confidence", &SubtitleResult::confidence),
                                                  field("source_text", &SubtitleResult::source_text),
                                                  field("corrected_text", &SubtitleResult::corrected_text),
                                                  field("diffs", &SubtitleResult::diffs),
                                                  field("note", &SubtitleResult::note)};

}  // namespace

Json to_json(const Subtitle& s) { return fields_to_json(s, kSubtitleFields); }

// Written by hand rather than from a key list, in the same key order as the write_json for
// ParseResult below, so the tree and text forms come out alike.
Json to_json(const ParseResult& r) {
  Json j = Json::object();
  j["subtitles"] = to_json(r.subtitles);
  j["format"] = r.format;
  j["encoding"] = r.encoding;
  j["warning"] = opt_text(r.warning);
  return j;
}

Json to_json(const SourceResult& r) {
  Json j = Json::object();
  j["text"] = r.text;
  j["encoding"] = r.encoding;
  j["chars"] = r.chars;
  j["warning"] = opt_text(r.warning);
  return j;
}

Json to_json(const DiffItem& d) { return fields_to_json(d, kDiffItemFields); }

Json to_json(const SubtitleResult& r) { return fields_to_json(r, kSubtitleResultFields); }

namespace {

// The key with its quotes and colon; `first` leaves out the comma.
void key(std::string& out, const char* text, bool first = false) {
  if (!first) out.push_back(',');
  out.push_back('"');
  // The key is copied without escaping, so it must be a plain literal with no quote, backslash or
  // control character, as every key here is.
  out += text;
  out += "\":";
}

void opt_text(std::string& out, const std::optional<std::string>& s) {
  if (s) {
    append_json_string(out, *s);
  } else {
    out += "null";
  }
}

// A member's JSON text, byte for byte as field_json's value would be dumped.
template <class T>
void field_text(std::string& out, const T& v) {
  // bool is tested before the unsigned case because std::is_unsigned_v<bool> is true, and a flag
  // would otherwise be written as 0 or 1. Any type matching none of these branches, such as a list
  // of records, goes to a write_json overload.
  if constexpr (std::is_same_v<T, bool>) {
    append_json_bool(out, v);
  } else if constexpr (std::is_unsigned_v<T>) {
    append_json_uint(out, v);
  } else if constexpr (std::is_floating_point_v<T>) {
    append_json_double(out, v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    append_json_string(out, v);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    opt_text(out, v);
  } else {
    write_json(out, v);
  }
}

// The record as JSON text from the same key list its tree form uses.
template <class R, class... F>
void fields_to_text(std::string& out, const R& r, const std::tuple<F...>& fields) {
  out.push_back('{');
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        ((key(out, f.key, first), first = false, field_text(out, r.*f.member)), ...);
      },
      fields);
  out.push_back('}');
}

}  // namespace

void write_json(std::string& out, const Subtitle& s) { fields_to_text(out, s, kSubtitleFields); }

void write_json(std::string& out, const ParseResult& r) {
  // About the size of the texts plus the keys and numbers of each subtitle.
  size_t size = 64;
  // Reserved pages that stay unused cost nothing; growing the text past the guess copies it all.
  for (const Subtitle& s : r.subtitles) size += s.text.size() + s.text.size() / 8 + 96;
  out.reserve(out.size() + size);
  out.push_back('{');
  key(out, "subtitles", true);
  write_json(out, r.subtitles);
  key(out, "format");
  append_json_string(out, r.format);
  key(out, "encoding");
  append_json_string(out, r.encoding);
  key(out, "warning");
  opt_text(out, r.warning);
  out.push_back('}');
}

void write_json(std::string& out, const SourceResult& r) {
  // The 64 bytes cover the keys, the count and a short warning; escapes in the text or a long
  // warning may still make the string grow.
  out.reserve(out.size() + r.text.size() + 64);
  out.push_back('{');
  key(out, "text", true);
  append_json_string(out, r.text);
  key(out, "encoding");
  append_json_string(out, r.encoding);
  key(out, "chars");
  append_json_uint(out, r.chars);
  key(out, "warning");
  opt_text(out, r.warning);
  out.push_back('}');
}

void write_json(std::string& out, const DiffItem& d) { fields_to_text(out, d, kDiffItemFields); }

void write_json(std::string& out, const SubtitleResult& r) { fields_to_text(out, r, kSubtitleResultFields); }

Result<Subtitle> Decode<Subtitle>::from(const Json& v) {
  // The name only appears in the type error raised when the value is not an object.
  return fields_from_json<Subtitle>(v, "Subtitle", kSubtitleFields);
}

Result<DiffItem> Decode<DiffItem>::from(const Json& v) {
  return fields_from_json<DiffItem>(v, "DiffItem", kDiffItemFields);
}

Result<SubtitleResult> Decode<SubtitleResult>::from(const Json& v) {
  return fields_from_json<SubtitleResult>(v, "SubtitleResult", kSubtitleResultFields);
}

Result<AlignOptions> Decode<AlignOptions>::from(const Json& v) {
  if (!v.is_object()) return invalid_type(v, "struct AlignOptions");
  AlignOptions o;
  std::optional<bool> flag;
  LINTORA_OPT_FIELD(v, "flag_punct", flag);
  // An absent flag_punct means true; a present value of the wrong type has already failed in the
  // field macro.
  o.flag_punct = flag.value_or(true);
  LINTORA_OPT_FIELD(v, "mode", o.mode);
  // An absent mode stays empty and is accepted; only a given value other than the two names is
  // refused.
  if (o.mode && *o.mode != "exact" && *o.mode != "robust") {
    return invalid_value(Json(*o.mode), "one of `exact`, `robust`");
  }
  return o;
}

}  // namespace lintora::inline core
