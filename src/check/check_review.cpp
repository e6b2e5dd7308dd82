// The "needs a human" list: what the automatic pass did not settle.
#include "check/check_review.h"

#include <cstdio>
#include <set>

#include "core/report_format.h"

namespace lintora::inline check {

namespace {

// Returns an empty string when the key is missing or holds a non-string, so a row built from a
// sparse record still has every text column filled.
std::string text_of(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Gives nullopt when the key is missing or not numeric. The CSV writes nullopt as an empty cell
// and the JSON writes it as null. Otherwise the JSON library converts the value to T.
template <class T>
std::optional<T> number_of(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<T>();
}

// The program's one CSV cell writer, formula guard included.
std::string quoted(const std::string& s) {
  std::string out;
  append_csv_cell(out, s);
  return out;
}

// Prints with two decimals: 0.756 becomes "0.76". snprintf cuts the text short instead of writing
// past the 32-byte buffer.
std::string confidence_text(double c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", c);
  return buf;
}

}  // namespace

// Subtitle i and result i are read as one pair, by position. An unmatched pair, or a subtitle with
// no result at i, gives a kUnmatched row. A matched result with a non-empty diffs array whose
// position is not in applied_positions gives a kNotApplied row. Matched results that have no
// differences, or that were applied, give no row.
std::vector<ReviewRow> build_review(const Json& subtitles, const Json& results, const std::vector<uint32_t>& applied_positions,
                                    const std::vector<std::string>& uncovered, ApplyMode mode) {
  // A set makes each position lookup logarithmic, and duplicate positions collapse into one.
  const std::set<uint32_t> applied_set(applied_positions.begin(), applied_positions.end());
  std::vector<ReviewRow> rows;
  // When subtitles is not an array, no subtitle rows are made, but the uncovered passages below
  // are still appended.
  const size_t n = subtitles.is_array() ? subtitles.size() : 0;
  for (size_t i = 0; i < n; ++i) {
    const Json& s = subtitles[i];
    ReviewRow row;
    row.index = number_of<uint32_t>(s, "index");
    row.start_ms = number_of<uint64_t>(s, "start_ms");
    row.end_ms = number_of<uint64_t>(s, "end_ms");
    row.subtitle_text = text_of(s, "text");
    const Json* r = results.is_array() && i < results.size() ? &results[i] : nullptr;
    // value("matched", false) counts a missing key as unmatched.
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
    // Only --apply none gets its own reason text. Every other mode gets the text about the
    // confidence threshold.
    if (mode == ApplyMode::kNone)
      row.reason = "有差异，未应用（--apply none）/ differences, not applied (--apply none)";
    else
      row.reason = "有差异，置信度低于 0.8，未自动应用 / differences below 0.8 confidence, not applied";
    rows.push_back(std::move(row));
  }
  // Uncovered rows leave index, times and confidence empty, so those cells are blank in the CSV
  // and null in the JSON.
  for (const std::string& passage : uncovered) {
    ReviewRow row;
    row.kind = ReviewKind::kUncovered;
    row.script_text = passage;
    row.reason = "原文这一段没有字幕对应（漏读或漏识别？）/ no subtitle covers this script passage";
    rows.push_back(std::move(row));
  }
  return rows;
}

// Fields follow the header order. Index and confidence are written bare because they hold only
// digits and a point. Every text field goes through quoted.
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

// Every object gets all nine keys. An absent optional becomes null, never a missing key.
Json review_json(const std::vector<ReviewRow>& rows) {
  Json out = Json::array();
  for (const ReviewRow& r : rows) {
    Json o = Json::object();
    // The last branch covers kUncovered, the one enumerator not tested by name.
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
