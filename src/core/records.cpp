// JSON forms of the shared records: keys in field order, strict on the way in.
#include "core/records.h"

#include <algorithm>
#include <cstdint>

namespace lintora {

std::vector<uint32_t> AppliedSet::sorted(std::vector<uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

bool AppliedSet::has(size_t position, uint32_t index) const {
  if (by_position_ && position > UINT32_MAX) return false;
  const uint32_t key = by_position_ ? static_cast<uint32_t>(position) : index;
  return std::binary_search(values_.begin(), values_.end(), key);
}

namespace {
Json opt_text(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }
}  // namespace

Json to_json(const Subtitle& s) {
  Json j = Json::object();
  j["index"] = s.index;
  j["start_ms"] = s.start_ms;
  j["end_ms"] = s.end_ms;
  j["text"] = s.text;
  return j;
}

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

Json to_json(const DiffItem& d) {
  Json j = Json::object();
  j["diff_type"] = d.diff_type;
  j["sub_char"] = d.sub_char;
  j["src_char"] = d.src_char;
  j["pos_sub"] = d.pos_sub;
  j["pos_src"] = d.pos_src;
  j["hint"] = d.hint;
  return j;
}

Json to_json(const SubtitleResult& r) {
  Json j = Json::object();
  j["index"] = r.index;
  j["matched"] = r.matched;
  j["confidence"] = r.confidence;
  j["source_text"] = r.source_text;
  j["corrected_text"] = r.corrected_text;
  j["diffs"] = to_json(r.diffs);
  j["note"] = r.note;
  return j;
}

Result<Subtitle> Decode<Subtitle>::from(const Json& v) {
  if (!v.is_object()) return invalid_type(v, "struct Subtitle");
  Subtitle s;
  LINTORA_FIELD(v, "index", s.index);
  LINTORA_FIELD(v, "start_ms", s.start_ms);
  LINTORA_FIELD(v, "end_ms", s.end_ms);
  LINTORA_FIELD(v, "text", s.text);
  return s;
}

Result<DiffItem> Decode<DiffItem>::from(const Json& v) {
  if (!v.is_object()) return invalid_type(v, "struct DiffItem");
  DiffItem d;
  LINTORA_FIELD(v, "diff_type", d.diff_type);
  LINTORA_FIELD(v, "sub_char", d.sub_char);
  LINTORA_FIELD(v, "src_char", d.src_char);
  LINTORA_FIELD(v, "pos_sub", d.pos_sub);
  LINTORA_FIELD(v, "pos_src", d.pos_src);
  LINTORA_FIELD(v, "hint", d.hint);
  return d;
}

Result<SubtitleResult> Decode<SubtitleResult>::from(const Json& v) {
  if (!v.is_object()) return invalid_type(v, "struct SubtitleResult");
  SubtitleResult r;
  LINTORA_FIELD(v, "index", r.index);
  LINTORA_FIELD(v, "matched", r.matched);
  LINTORA_FIELD(v, "confidence", r.confidence);
  LINTORA_FIELD(v, "source_text", r.source_text);
  LINTORA_FIELD(v, "corrected_text", r.corrected_text);
  LINTORA_FIELD(v, "diffs", r.diffs);
  LINTORA_FIELD(v, "note", r.note);
  return r;
}

Result<AlignOptions> Decode<AlignOptions>::from(const Json& v) {
  if (!v.is_object()) return invalid_type(v, "struct AlignOptions");
  AlignOptions o;
  std::optional<bool> flag;
  LINTORA_OPT_FIELD(v, "flag_punct", flag);
  o.flag_punct = flag.value_or(true);
  LINTORA_OPT_FIELD(v, "mode", o.mode);
  if (o.mode && *o.mode != "exact" && *o.mode != "robust") {
    return invalid_value(Json(*o.mode), "one of `exact`, `robust`");
  }
  return o;
}

}  // namespace lintora
