// The word pass, the applied-set rules and the dictionary CSV, kept case for case with the page's
// modules (passes.js, quickops.js, dictcsv.js): tests/data/shared_cases holds the cases both run.
#include "check/check_rules.h"

#include <map>
#include <set>

namespace lintora::inline check {

namespace {

// A function-local static, built on the first call and shared after that. "通用" maps to an empty
// list, so the fallback for an unknown preset adds no pairs.
const std::map<std::string, std::vector<WordPair>>& presets() {
  static const std::map<std::string, std::vector<WordPair>> table = {
      {"通用", {}},
      {"科技",
       {{"云计蒜", "云计算"}, {"算发", "算法"}, {"人工智恼", "人工智能"}, {"深度学洗", "深度学习"},
        {"硅骨", "硅谷"}, {"神经络网", "神经网络"}, {"大数剧", "大数据"}, {"数据怀", "数据化"}}},
      {"法律",
       {{"胜素", "诉讼"}, {"法贵", "法规"}, {"宪发", "宪法"}, {"判决树", "判决书"}, {"证据练", "证据链"},
        {"辩护状师", "辩护律师"}, {"合同高", "合同稿"}}},
      {"医疗",
       {{"患折", "患者"}, {"疾并", "疾病"}, {"诊端", "诊断"}, {"手束", "手术"}, {"复药", "服药"},
        {"医升", "医生"}, {"药方子", "药方"}}},
  };
  return table;
}

std::string text_of(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts as matched. A missing key, a number or a string all give false.
bool matched_of(const Json& r) {
  auto it = r.find("matched");
  return it != r.end() && it->is_boolean() && it->get<bool>();
}

// A diffs value that is missing or not an array counts as zero differences.
size_t diff_count(const Json& r) {
  auto it = r.find("diffs");
  return it != r.end() && it->is_array() ? it->size() : 0;
}

// Unicode White_Space, the set the page's trimming uses.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

// The lead byte sets the length: 110xxxxx means two bytes, 1110xxxx three, 11110xxx four, and
// anything else one. A sequence that would run past the end is read as one byte. Continuation
// bytes are not checked for their 10 prefix; only their low six bits are used. Example: C3 A9
// gives n=2 and c = (0x03<<6)|0x29 = 0xE9. The caller must keep at < s.size().
char32_t decode_at(const std::string& s, size_t at, size_t& len) {
  const unsigned char b = static_cast<unsigned char>(s[at]);
  int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (at + n > s.size()) n = 1;
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
  len = static_cast<size_t>(n);
  return c;
}

namespace {

// Trims whole characters from both ends, so multi-byte white space such as U+3000 is removed.
std::string trim(const std::string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end) {
    size_t len = 0;
    if (!is_white_space(decode_at(s, begin, len))) break;
    begin += len;
  }
  while (end > begin) {
    size_t back = end - 1;
    while (back > begin && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80) --back;
    size_t len = 0;
    if (!is_white_space(decode_at(s, back, len))) break;
    end = back;
  }
  return s.substr(begin, end - begin);
}

// line is the 1-based line on which the record starts. It is kept for error messages.
struct Record {
  size_t line;
  std::vector<std::string> fields;
};

// RFC 4180 records; CR LF, LF and CR all end a record outside quotes.
std::vector<Record> read_records(const std::string& text) {
  // Line counting includes line breaks inside quoted fields, so a record after a multi-line field
  // reports its true starting line. A quote is special only at the start of a field: text after
  // the closing quote is kept, so "ab"c reads as abc. A final line end does not add an empty
  // record, because the loop stops once at reaches the end.
  std::vector<Record> records;
  size_t line = 1;
  size_t at = 0;
  while (at < text.size()) {
    Record rec{line, {}};
    std::string field;
    bool ended = false;
    while (!ended) {
      if (at < text.size() && text[at] == '"') {
        ++at;
        for (;;) {
          if (at >= text.size()) break;  // an unclosed quote runs to the end of the text
          if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
              field += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          if (text[at] == '\n') ++line;
          // A lone CR counts as a line here. A CR LF pair is counted once, at its LF.
          if (text[at] == '\r' && !(at + 1 < text.size() && text[at + 1] == '\n')) ++line;
          field += text[at++];
        }
      }
      while (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r') field += text[at++];
      rec.fields.push_back(std::move(field));
      field.clear();
      if (at >= text.size()) {
        ended = true;
      } else if (text[at] == ',') {
        ++at;
      } else {
        // CR LF is taken as one record end. A lone CR or a lone LF is also one.
        at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
        ++line;
        ended = true;
      }
    }
    records.push_back(std::move(rec));
  }
  return records;
}

// A line like "," has two empty fields, so it is not blank. Later it is skipped as kEmpty, not
// ignored.
bool blank(const Record& r) { return r.fields.size() == 1 && trim(r.fields[0]).empty(); }

// Quotes inside the field are doubled: a"b becomes "a""b".
std::string quote_if_needed(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Any unknown name, including an empty one, falls back to the empty "通用" list.
const std::vector<WordPair>& preset_pairs(const std::string& preset) {
  auto it = presets().find(preset);
  return it == presets().end() ? presets().at("通用") : it->second;
}

std::vector<std::string> preset_names() { return {"通用", "科技", "法律", "医疗"}; }

// Result i is read against subtitle i. For each pair, the wrong word must appear in the subtitle
// text and the right word in the source text. Several pairs can hit the same result. changed
// counts results, not hits. Pair holds pointers into the preset table and into dict, and both
// outlive this call.
int word_pass(Json& results, const Json& subtitles, const std::string& preset, const std::vector<WordPair>& dict) {
  struct Pair {
    const std::string* wrong;
    const std::string* right;
    const char* hint;
  };
  std::vector<Pair> pairs;
  for (const auto& [w, r] : preset_pairs(preset))
    if (!w.empty() && !r.empty()) pairs.push_back({&w, &r, "预设易错词"});
  for (const auto& [w, r] : dict)
    if (!w.empty() && !r.empty()) pairs.push_back({&w, &r, "自定义易错词"});
  if (pairs.empty() || !results.is_array()) return 0;
  int changed = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    Json& r = results[i];
    if (!r.is_object() || !matched_of(r) || !subtitles.is_array() || i >= subtitles.size()) continue;
    const std::string sub_text = text_of(subtitles[i], "text");
    const std::string src_text = text_of(r, "source_text");
    bool hit = false;
    for (const Pair& p : pairs) {
      // Byte positions: the first occurrence in UTF-8 is the first occurrence by characters.
      const size_t at = sub_text.find(*p.wrong);
      if (at == std::string::npos) continue;
      const size_t src_at = src_text.find(*p.right);
      if (src_at == std::string::npos) continue;
      // A missing or non-array diffs value is replaced by an empty array before the new difference
      // is appended.
      if (!r.contains("diffs") || !r["diffs"].is_array()) r["diffs"] = Json::array();
      Json d = Json::object();
      d["diff_type"] = "replace";
      d["sub_char"] = "";
      d["src_char"] = *p.right;
      d["pos_sub"] = static_cast<uint64_t>(at);
      d["pos_src"] = static_cast<uint64_t>(src_at);
      d["hint"] = p.hint;
      r["diffs"].push_back(std::move(d));
      std::string corrected = text_of(r, "corrected_text");
      const size_t c = corrected.find(*p.wrong);
      // Only the first occurrence is replaced. If corrected_text does not hold the wrong word, the
      // difference is still recorded but the text stays as it was.
      if (c != std::string::npos) r["corrected_text"] = corrected.replace(c, p.wrong->size(), *p.right);
      hit = true;
    }
    if (hit) ++changed;
  }
  return changed;
}

// A missing or non-numeric confidence counts as 0, so such a result is never applied by default.
// Exactly 0.8 is applied.
bool default_applied(const Json& r) {
  if (!matched_of(r)) return false;
  auto c = r.find("confidence");
  const double confidence = c != r.end() && c->is_number() ? c->get<double>() : 0.0;
  return confidence >= 0.8 && diff_count(r) > 0;
}

// kAll ignores confidence. The output holds positions in results, cast to uint32_t, in ascending
// order.
std::vector<uint32_t> select_applied(const Json& results, ApplyMode mode) {
  std::vector<uint32_t> out;
  if (mode == ApplyMode::kNone || !results.is_array()) return out;
  for (size_t k = 0; k < results.size(); ++k) {
    const Json& r = results[k];
    const bool take = mode == ApplyMode::kAll ? matched_of(r) && diff_count(r) > 0 : default_applied(r);
    if (take) out.push_back(static_cast<uint32_t>(k));
  }
  return out;
}

// The switch names every enumerator. The empty string is returned only for a value outside them.
const char* skip_reason_name(SkipReason reason) {
  switch (reason) {
    case SkipReason::kColumns: return "columns";
    case SkipReason::kEmpty: return "empty";
    case SkipReason::kLimit: return "limit";
  }
  return "";
}

Result<DictCsv> parse_dict_csv(const std::string& text) {
  const bool bom = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  std::vector<Record> records = read_records(bom ? text.substr(3) : text);
  size_t k = 0;
  while (k < records.size() && blank(records[k])) ++k;
  if (k >= records.size() || records[k].fields.size() != 2 || trim(records[k].fields[0]) != "错误写法" ||
      trim(records[k].fields[1]) != "正确写法")
    return fail(std::string("第 ") + std::to_string(k < records.size() ? records[k].line : 1) +
                " 行应为表头「错误写法,正确写法」");
  DictCsv out;
  for (++k; k < records.size(); ++k) {
    const Record& rec = records[k];
    if (blank(rec)) continue;
    if (rec.fields.size() != 2) {
      out.skipped.push_back({rec.line, SkipReason::kColumns});
      continue;
    }
    std::string wrong = trim(rec.fields[0]);
    std::string right = trim(rec.fields[1]);
    if (wrong.empty() || right.empty()) {
      out.skipped.push_back({rec.line, SkipReason::kEmpty});
      continue;
    }
    if (out.pairs.size() >= kDictMax) {
      out.skipped.push_back({rec.line, SkipReason::kLimit});
      continue;
    }
    out.pairs.emplace_back(std::move(wrong), std::move(right));
  }
  return out;
}

// Fields are written as given. parse_dict_csv trims them, so white space around a word does not
// survive a round trip. No 500 limit is applied when writing.
std::string format_dict_csv(const std::vector<WordPair>& pairs) {
  std::string out = "\xEF\xBB\xBF";
  out += kDictHeader;
  out += "\r\n";
  for (const auto& [w, r] : pairs) out += quote_if_needed(w) + "," + quote_if_needed(r) + "\r\n";
  return out;
}

std::string skipped_message(const std::vector<SkippedLine>& skipped, bool english) {
  if (skipped.empty()) return "";
  std::vector<std::string> parts;
  size_t limit_first = 0, limit_count = 0;
  for (const SkippedLine& s : skipped) {
    if (s.reason == SkipReason::kLimit) {
      if (limit_count++ == 0) limit_first = s.line;
      continue;
    }
    const std::string n = std::to_string(s.line);
    if (english)
      parts.push_back("line " + n + (s.reason == SkipReason::kColumns ? " (not two columns)" : " (an empty side)"));
    else
      parts.push_back("第 " + n + " 行" + (s.reason == SkipReason::kColumns ? "（列数不是 2）" : "（有一边为空）"));
  }
  const size_t shown_max = 10;
  std::string list;
  for (size_t i = 0; i < parts.size() && i < shown_max; ++i) list += (i ? (english ? ", " : "、") : "") + parts[i];
  if (parts.size() > shown_max) list += english ? ", ..." : "等";
  if (limit_count > 0) {
    const std::string n = std::to_string(limit_first), c = std::to_string(limit_count);
    if (!list.empty()) list += english ? "; " : "；";
    list += english ? c + " line(s) from line " + n + " (beyond the 500-entry limit)"
                    : "第 " + n + " 行起 " + c + " 行（超出 500 条上限）";
  }
  const std::string total = std::to_string(skipped.size());
  return english ? "skipped " + total + " line(s): " + list : "已跳过 " + total + " 行：" + list;
}

}  // namespace lintora::inline check
