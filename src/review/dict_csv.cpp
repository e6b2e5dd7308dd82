// The dictionary CSV: RFC 4180 records, the header, the 500-entry bound and the skipped-lines message.
#include "review/dict_csv.h"

#include "encoding/text_util.h"

namespace lintora::inline review {

namespace {

std::string trim(const std::string& s) { return std::string(trim_white_space(s)); }

// `line` is the 1-based line where the record begins, for the messages.
struct Record {
  size_t line;
  std::vector<std::string> fields;
};

// RFC 4180 records; CR LF, LF and CR all end a record outside quotes.
std::vector<Record> read_records(const std::string& text) {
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
            // Inside quotes, "" is one literal quote.
            if (at + 1 < text.size() && text[at + 1] == '"') {
              field += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          if (text[at] == '\n') ++line;
          // A newline inside quotes still advances the line count; CR LF counts once, through its
          // LF.
          if (text[at] == '\r' && !(at + 1 < text.size() && text[at + 1] == '\n')) ++line;
          field += text[at++];
        }
      }
      while (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r') field += text[at++];
      rec.fields.push_back(std::move(field));
      field.clear();
      // Text without a final newline ends its last record here. A final newline leaves `at` at the
      // end, so no empty record follows.
      if (at >= text.size()) {
        ended = true;
      } else if (text[at] == ',') {
        ++at;
      } else {
        at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
        ++line;
        ended = true;
      }
    }
    records.push_back(std::move(rec));
  }
  return records;
}

// An empty or all-white line reads as a single empty field.
bool blank(const Record& r) { return r.fields.size() == 1 && trim(r.fields[0]).empty(); }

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

const char* skip_reason_name(SkipReason reason) {
  switch (reason) {
    case SkipReason::kColumns: return "columns";
    case SkipReason::kEmpty: return "empty";
    case SkipReason::kLimit: return "limit";
  }
  // Reached only for a value outside the enum.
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
    // The limit counts accepted pairs only, so a skipped line does not use up a place; every good
    // line beyond 500 is kLimit.
    if (out.pairs.size() >= kDictMax) {
      out.skipped.push_back({rec.line, SkipReason::kLimit});
      continue;
    }
    out.pairs.emplace_back(std::move(wrong), std::move(right));
  }
  return out;
}

std::string format_dict_csv(const std::vector<WordPair>& pairs) {
  // Starts with a UTF-8 BOM and ends lines with CR LF. quote_if_needed quotes exactly the fields
  // read_records would split, so parse_dict_csv reads the output back.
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

}  // namespace lintora::inline review
