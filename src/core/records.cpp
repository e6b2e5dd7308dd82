// JSON forms of the shared records: keys in field order, strict on the way in.
#include "core/records.h"

#include "core/json_text.h"

namespace lintora {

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

namespace {

// The key with its quotes and colon, then the value; `first` leaves out the comma.
void key(std::string& out, const char* text, bool first = false) {
  if (!first) out.push_back(',');
  out.push_back('"');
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

}  // namespace

void write_json(std::string& out, const Subtitle& s) {
  out.push_back('{');
  key(out, "index", true);
  append_json_uint(out, s.index);
  key(out, "start_ms");
  append_json_uint(out, s.start_ms);
  key(out, "end_ms");
  append_json_uint(out, s.end_ms);
  key(out, "text");
  append_json_string(out, s.text);
  out.push_back('}');
}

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

void write_json(std::string& out, const DiffItem& d) {
  out.push_back('{');
  key(out, "diff_type", true);
  append_json_string(out, d.diff_type);
  key(out, "sub_char");
  append_json_string(out, d.sub_char);
  key(out, "src_char");
  append_json_string(out, d.src_char);
  key(out, "pos_sub");
  append_json_uint(out, d.pos_sub);
  key(out, "pos_src");
  append_json_uint(out, d.pos_src);
  key(out, "hint");
  append_json_string(out, d.hint);
  out.push_back('}');
}

void write_json(std::string& out, const SubtitleResult& r) {
  out.push_back('{');
  key(out, "index", true);
  append_json_uint(out, r.index);
  key(out, "matched");
  append_json_bool(out, r.matched);
  key(out, "confidence");
  append_json_double(out, r.confidence);
  key(out, "source_text");
  append_json_string(out, r.source_text);
  key(out, "corrected_text");
  append_json_string(out, r.corrected_text);
  key(out, "diffs");
  write_json(out, r.diffs);
  key(out, "note");
  append_json_string(out, r.note);
  out.push_back('}');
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
