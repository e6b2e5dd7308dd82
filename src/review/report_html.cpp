// The HTML proofreading report: one self-contained document, styles inline.
#include "review/report_html.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "core/report_format.h"

namespace lintora::inline review {

namespace {

// Inserted verbatim into the <style> element; its class names are the ones the markup below
// writes.
const char* const kCss = R"(
*{box-sizing:border-box}
body{margin:0;padding:32px 20px;background:#f1f5f9;color:#0f172a;font-family:-apple-system,"PingFang SC","Microsoft YaHei",sans-serif;line-height:1.6}
.wrap{max-width:1080px;margin:0 auto}
.hd{background:linear-gradient(135deg,#0d9488,#134e4a);color:#fff;border-radius:18px;padding:26px 30px;margin-bottom:20px}
.hd h1{font-size:24px;margin:0 0 6px}
.hd p{margin:0 0 10px;opacity:.9}
.meta{display:flex;flex-wrap:wrap;gap:8px 22px;font-size:13px}
.meta b{color:#8ff0e2}
.cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(150px,1fr));gap:14px;margin-bottom:20px}
.card{background:#fff;border-radius:14px;padding:16px 18px;box-shadow:0 1px 3px rgba(15,23,42,.06)}
.card .v{font-size:26px;font-weight:800;line-height:1.2}
.card .l{font-size:12.5px;color:#64748b;margin-top:4px}
.tbl{background:#fff;border-radius:14px;overflow:hidden;box-shadow:0 1px 3px rgba(15,23,42,.06)}
table{width:100%;border-collapse:collapse;font-size:13px}
th{background:#f8fafc;color:#475569;white-space:nowrap;text-align:left;font-weight:600}
th,td{padding:10px 12px;border-bottom:1px solid #e2e8f0;vertical-align:top}
tr:last-child td{border-bottom:none}
td.tx{white-space:pre-wrap;word-break:break-all}
td.fix{color:#0f766e;font-weight:600}
td.note{color:#94a3b8;max-width:180px}
td.nw{white-space:nowrap}
.bar{display:inline-block;width:46px;height:6px;background:#e2e8f0;border-radius:3px;vertical-align:middle;margin-right:6px;overflow:hidden}
.bar i{display:block;height:6px;background:#0d9488;border-radius:3px}
.sec{font-size:16px;margin:22px 0 10px;color:#b45309}
.ft{text-align:center;font-size:12px;color:#94a3b8;margin-top:22px}
)";

// Escapes &, <, > and " (the apostrophe stays); a bidirectional embedding, override or isolate
// becomes U+FFFD so that no text of the run can reorder what the report shows.
std::string esc(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  // Works on bytes: each check needs all three bytes of the sequence (i + 2 < size) and then skips
  // the two continuation bytes; every other byte is copied or escaped alone, so other multi-byte
  // text passes through unchanged.
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' &&
        static_cast<unsigned char>(s[i + 2]) >= 0xAA && static_cast<unsigned char>(s[i + 2]) <= 0xAE) {
      out += "\xEF\xBF\xBD";  // U+202A to U+202E
      i += 2;
      continue;
    }
    if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x81' &&
        static_cast<unsigned char>(s[i + 2]) >= 0xA6 && static_cast<unsigned char>(s[i + 2]) <= 0xA9) {
      out += "\xEF\xBF\xBD";  // U+2066 to U+2069
      i += 2;
      continue;
    }
    // Every call in this file places the result in element content.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Only the value is escaped; label and color go in as given, and every caller here passes
// literals.
std::string card(const std::string& v, const char* label, const char* color) {
  return std::string("<div class=\"card\"><div class=\"v\" style=\"color:") + color + "\">" + esc(v) +
         "</div><div class=\"l\">" + label + "</div></div>";
}

}  // namespace

std::string report_rate(uint64_t part, uint64_t whole) {
  // No whole gives 0.0 rather than a division by zero.
  if (whole == 0) return "0.0";
  const double x = static_cast<double>(part) / static_cast<double>(whole) * 100.0;
  // Number.prototype.toFixed(1): the nearest one-decimal value of the exact double, ties upwards.
  char exact[400];
  // Sixty decimals show the double far past the one digit kept, so the rounding below judges the
  // value itself rather than printf's own rounding to one digit.
  std::snprintf(exact, sizeof exact, "%.60f", x);
  std::string s = exact;
  const size_t dot = s.find('.');
  std::string head = s.substr(0, dot + 2);
  const std::string rest = s.substr(dot + 2);
  // The digit after the first decimal decides: 2 of 3 gives 66.666…, head 66.6 and digit 6, so the
  // result is 66.7.
  const bool up = rest[0] >= '5';
  if (!up) return head;
  // Add one tenth to head.
  int carry = 1;
  // Adds one in the last place, right to left, skipping the point: 99.96 gives head 99.9, the
  // nines turn to zeros and the leftover carry prepends 1, giving 100.0.
  for (size_t k = head.size(); k-- > 0 && carry;) {
    if (head[k] == '.') continue;
    if (head[k] == '9') {
      head[k] = '0';
    } else {
      ++head[k];
      carry = 0;
    }
  }
  if (carry) head.insert(head.begin(), '1');
  return head;
}

std::string report_now(std::time_t when) {
  std::tm tm{};
  // localtime_r is the POSIX reentrant form; the text has month and day unpadded and the time in
  // two-digit fields.
  localtime_r(&when, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%d/%d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return buf;
}

std::string unbacked_html(std::span<const Subtitle> subs, const std::vector<UnplacedSubtitle>& unplaced,
                          const std::vector<UnreadPassage>& unread) {
  std::string out;
  // Each section is written only when its list is non-empty, so the result can be an empty string.
  if (!unplaced.empty()) {
    out += "<h2 class=\"sec\">原文中找不到位置的字幕（" + std::to_string(unplaced.size()) +
           " 条）</h2>\n<div class=\"tbl\"><table>\n<thead><tr><th>序号</th><th>开始时间</th><th>字幕</th></tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < unplaced.size(); ++i) {
      const UnplacedSubtitle& u = unplaced[i];
      // k is a position in subs; when it is out of range the row falls back to the entry's own
      // index and a time stamp of 0.
      const Subtitle* s = u.k < subs.size() ? &subs[u.k] : nullptr;
      // Rows are separated by LF, with none after the last one before the closing tags.
      if (i) out += "\n";
      out += "<tr><td class=\"nw\">" + std::to_string(s ? s->index : u.index) + "</td><td class=\"nw\">" +
             esc(format_time_stamp(s ? s->start_ms : 0)) + "</td><td class=\"tx\">" + esc(u.text) + "</td></tr>";
    }
    out += "\n</tbody></table></div>\n";
  }
  if (!unread.empty()) {
    out += "<h2 class=\"sec\">没有任何字幕覆盖的原文（" + std::to_string(unread.size()) +
           " 段）</h2>\n<div class=\"tbl\"><table>\n<thead><tr><th>段落</th><th>未被朗读的原文</th></tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < unread.size(); ++i) {
      if (i) out += "\n";
      out += "<tr><td class=\"nw\">原文第 " + std::to_string(unread[i].para) + " 段</td><td class=\"tx\">" +
             esc(unread[i].text) + "</td></tr>";
    }
    out += "\n</tbody></table></div>\n";
  }
  return out;
}

std::string build_report_html(const ReportInput& in) {
  // A set drops duplicate positions, so app counts distinct positions.
  const std::set<uint32_t> applied(in.applied.begin(), in.applied.end());
  const uint64_t total = in.subs.size();
  uint64_t matched = 0, diff = 0;
  // Counted over every result, while the rows stop at the shorter of results and subs.
  for (const SubtitleResult& r : in.results) {
    if (r.matched) ++matched;
    if (!r.diffs.empty()) ++diff;
  }
  const uint64_t app = applied.size();
  std::string rows;
  bool first = true;
  for (size_t i = 0; i < in.results.size() && i < in.subs.size(); ++i) {
    const Subtitle& s = in.subs[i];
    const SubtitleResult& r = in.results[i];
    const bool has_diff = !r.diffs.empty();
    const char* status = r.matched ? (has_diff ? "有差异" : "一致") : "未匹配";
    const bool is_applied = applied.count(static_cast<uint32_t>(i)) > 0;
    // The corrected column is filled only for a matched row whose position is applied; other rows
    // show an empty cell.
    const std::string fixed = r.matched && is_applied ? r.corrected_text : "";
    // Confidence 0.75 gives floor(75.5) = 75; unmatched rows show 0.
    const long long pct = r.matched ? static_cast<long long>(std::floor(r.confidence * 100 + 0.5)) : 0;  // Math.round
    // Only the bar width is clamped to 0–100; the printed percentage is not.
    const long long width = pct < 0 ? 0 : pct > 100 ? 100 : pct;
    if (!first) rows += "\n";
    first = false;
    rows += "<tr>";
    rows += "<td class=\"nw\">" + std::to_string(s.index) + "</td>";
    rows += "<td class=\"nw\">" + esc(format_time_stamp(s.start_ms)) + "</td>";
    rows += "<td class=\"tx\">" + esc(s.text) + "</td>";
    rows += "<td class=\"tx\">" + esc(r.source_text) + "</td>";
    rows += "<td class=\"tx fix\">" + esc(fixed) + "</td>";
    rows += std::string("<td class=\"nw\">") + status + "</td>";
    rows += "<td class=\"nw\"><span class=\"bar\"><i style=\"width:" + std::to_string(width) + "%\"></i></span>" +
            std::to_string(pct) + "%</td>";
    rows += "<td class=\"tx note\">" + esc(r.note) + "</td>";
    rows += "</tr>";
  }
  const std::string& sub_name = in.sub_name;
  const std::string& format = in.format;
  const std::string& now = in.now;
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"UTF-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>砚川·校对字幕 · 专业校对报告</title>\n";
  out += std::string("<style>") + kCss + "</style>\n</head>\n<body>\n<div class=\"wrap\">\n";
  out += "<div class=\"hd\"><h1>砚川·校对字幕 · 专业校对报告</h1>";
  out += "<p>以原文为唯一依据，逐字校对结果汇总 · 数据全程本地处理，不上传服务器</p>";
  out += "<div class=\"meta\">";
  out += "<span>字幕文件：<b>" + esc(sub_name) + "</b></span>";
  out += "<span>格式：<b>" + esc(format) + "</b></span>";
  out += "<span>生成时间：<b>" + esc(now) + "</b></span>";
  out += "</div></div>\n<div class=\"cards\">";
  out += card(std::to_string(total), "总字幕条数", "#0f766e");
  out += card(std::to_string(matched), "已匹配原文", "#15803d");
  out += card(std::to_string(diff), "含差异条目", "#b45309");
  out += card(std::to_string(app), "已应用修正", "#15803d");
  // Subtracted as signed values, so more matched results than subtitles show a negative count
  // instead of wrapping.
  out += card(std::to_string(static_cast<long long>(total) - static_cast<long long>(matched)), "未匹配条目", "#0f766e");
  out += card(report_rate(matched, total) + "%", "匹配率", "#0f766e");
  // The application rate is over matched rows, not all subtitles; report_rate gives 0.0 when none
  // matched.
  out += card(report_rate(app, matched) + "%", "修正应用率", "#0f766e");
  out += "</div>\n<div class=\"tbl\"><table>\n<thead><tr><th>序号</th><th>开始时间</th><th>原字幕</th>";
  out += "<th>原文依据</th><th>修正后文本</th><th>状态</th><th>置信度</th><th>说明</th></tr></thead>\n<tbody>\n";
  out += rows;
  out += "\n</tbody></table></div>\n";
  out += unbacked_html(in.subs, in.unplaced, in.unread);
  out += "<div class=\"ft\">砚川·校对字幕 · LINTORA · 生成于 " + esc(now) + "</div>\n";
  out += "</div>\n</body>\n</html>\n";
  return out;
}

}  // namespace lintora::inline review
