// The "needs a human" list: what the automatic pass did not settle.
#include "check/check_review.h"

#include <cstdio>
#include <set>

#include "core/report_format.h"

namespace lintora::inline check {

namespace {

std::string text_of(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

template <class T>
std::optional<T> number_of(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<T>();
}

// White space and punctuation do not count towards a passage's length.
bool is_blank_or_punct(char32_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x206F) ||
      c == 0x3000 || c == 0xFEFF)
    return true;
  if (c < 0x80) return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                       (c >= 0x7B && c <= 0x7E);
  return (c >= 0x3001 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
         (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) || (c >= 0xFE10 && c <= 0xFE6F) ||
         c == 0x00B7 || c == 0x00AB || c == 0x00BB;
}

bool is_blank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x3000 || c == 0xFEFF ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029;
}

// A passage as shown: without the blank and punctuation it starts with (the end of the previous
// sentence) and without trailing blanks.
std::string trim_passage(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t len = 0;
    if (!is_blank_or_punct(decode_at(s, begin, len))) break;
    begin += len;
  }
  size_t end = begin;
  for (size_t at = begin; at < s.size();) {
    size_t len = 0;
    const char32_t c = decode_at(s, at, len);
    at += len;
    if (!is_blank(c)) end = at;
  }
  return s.substr(begin, end - begin);
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string confidence_text(double c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", c);
  return buf;
}

}  // namespace

std::vector<std::string> uncovered_passages(const std::string& script, const Json& results) {
  std::vector<bool> covered(script.size(), false);
  size_t prev_begin = 0, prev_end = 0;
  if (results.is_array()) {
    for (const Json& r : results) {
      auto m = r.find("matched");
      if (m == r.end() || !m->is_boolean() || !m->get<bool>()) continue;
      const std::string src = text_of(r, "source_text");
      if (src.empty()) continue;
      // Lines follow the script: look after the previous line first, then where it began, then anywhere.
      size_t at = script.find(src, prev_end);
      if (at == std::string::npos) at = script.find(src, prev_begin);
      if (at == std::string::npos) at = script.find(src);
      if (at == std::string::npos) continue;  // a text the page's passes made up: it covers nothing
      for (size_t k = at; k < at + src.size(); ++k) covered[k] = true;
      prev_begin = at;
      prev_end = at + src.size();
    }
  }
  std::vector<std::string> out;
  size_t at = 0;
  while (at < script.size()) {
    if (covered[at]) {
      ++at;
      continue;
    }
    const size_t begin = at;
    size_t counted = 0;
    while (at < script.size() && !covered[at]) {
      size_t len = 0;
      const char32_t c = decode_at(script, at, len);
      if (!is_blank_or_punct(c)) ++counted;
      at += len;
    }
    if (counted >= kUncoveredMinChars) out.push_back(trim_passage(script.substr(begin, at - begin)));
  }
  return out;
}

std::vector<ReviewRow> build_review(const Json& subtitles, const Json& results, const std::vector<uint32_t>& applied_positions,
                                    const std::string& script, ApplyMode mode) {
  const std::set<uint32_t> applied_set(applied_positions.begin(), applied_positions.end());
  std::vector<ReviewRow> rows;
  const size_t n = subtitles.is_array() ? subtitles.size() : 0;
  for (size_t i = 0; i < n; ++i) {
    const Json& s = subtitles[i];
    ReviewRow row;
    row.index = number_of<uint32_t>(s, "index");
    row.start_ms = number_of<uint64_t>(s, "start_ms");
    row.end_ms = number_of<uint64_t>(s, "end_ms");
    row.subtitle_text = text_of(s, "text");
    const Json* r = results.is_array() && i < results.size() ? &results[i] : nullptr;
    const bool matched = r != nullptr && r->value("matched", false);
    if (!matched) {
      row.kind = ReviewKind::kUnmatched;
      row.confidence = r != nullptr ? number_of<double>(*r, "confidence") : std::nullopt;
      row.reason = "未在原文中找到对应位置，未做修正 / not found in the script; nothing corrected";
      rows.push_back(std::move(row));
      continue;
    }
    auto d = r->find("diffs");
    const bool has_diffs = d != r->end() && d->is_array() && !d->empty();
    if (!has_diffs || applied_set.count(static_cast<uint32_t>(i))) continue;
    row.kind = ReviewKind::kNotApplied;
    row.script_text = text_of(*r, "source_text");
    row.proposal = text_of(*r, "corrected_text");
    row.confidence = number_of<double>(*r, "confidence");
    if (mode == ApplyMode::kNone)
      row.reason = "有差异，未应用（--apply none）/ differences, not applied (--apply none)";
    else
      row.reason = "有差异，置信度低于 0.8，未自动应用 / differences below 0.8 confidence, not applied";
    rows.push_back(std::move(row));
  }
  for (std::string& passage : uncovered_passages(script, results)) {
    ReviewRow row;
    row.kind = ReviewKind::kUncovered;
    row.script_text = std::move(passage);
    row.reason = "原文这一段没有字幕对应（漏读或漏识别？）/ no subtitle covers this script passage";
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string review_csv(const std::vector<ReviewRow>& rows) {
  std::string out = "\xEF\xBB\xBF序号,开始时间,结束时间,字幕原文,对应原文,修正建议,置信度,原因\r\n";
  for (const ReviewRow& r : rows) {
    out += r.index ? std::to_string(*r.index) : "";
    out += ",";
    out += quoted(r.start_ms ? format_time_stamp(*r.start_ms) : "");
    out += ",";
    out += quoted(r.end_ms ? format_time_stamp(*r.end_ms) : "");
    // Appended piece by piece: GCC 12 reports a false -Wrestrict for "," + std::string&& here.
    for (const std::string* text : {&r.subtitle_text, &r.script_text, &r.proposal}) {
      out += ",";
      out += quoted(*text);
    }
    out += ",";
    out += r.confidence ? confidence_text(*r.confidence) : "";
    out += ",";
    out += quoted(r.reason);
    out += "\r\n";
  }
  return out;
}

Json review_json(const std::vector<ReviewRow>& rows) {
  Json out = Json::array();
  for (const ReviewRow& r : rows) {
    Json o = Json::object();
    o["kind"] = r.kind == ReviewKind::kNotApplied         ? "not_applied"
                : r.kind == ReviewKind::kUnmatched        ? "unmatched"
                : r.kind == ReviewKind::kSilent           ? "silent"
                : r.kind == ReviewKind::kSoundWithoutLine ? "sound_without_line"
                                                          : "uncovered";
    o["index"] = r.index ? Json(*r.index) : Json(nullptr);
    o["start"] = r.start_ms ? Json(format_time_stamp(*r.start_ms)) : Json(nullptr);
    o["end"] = r.end_ms ? Json(format_time_stamp(*r.end_ms)) : Json(nullptr);
    o["subtitle"] = r.subtitle_text;
    o["script"] = r.script_text;
    o["proposal"] = r.proposal;
    o["confidence"] = r.confidence ? Json(*r.confidence) : Json(nullptr);
    o["reason"] = r.reason;
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace lintora::inline check
