// JSON forms of the shared records: one key list per record for both directions, strict on the way in.
#include "core/records.h"

#include "core/record_fields.h"

namespace lintora::inline core {

namespace {

Json opt_text(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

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

Result<Subtitle> Decode<Subtitle>::from(const Json& v) {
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
  o.flag_punct = flag.value_or(true);
  LINTORA_OPT_FIELD(v, "mode", o.mode);
  if (o.mode && *o.mode != "exact" && *o.mode != "robust") {
    return invalid_value(Json(*o.mode), "one of `exact`, `robust`");
  }
  return o;
}

}  // namespace lintora::inline core
