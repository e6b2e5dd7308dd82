// The self-contained HTML proofreading report (pure: builds a document text, no DOM, no bridge).
import { KV_fmtTime, KV_neutralizeBidi } from '../workflow/util.js';
import { KV_hasDiff } from '../review/results.js';

// Escapes &, <, > and "; the report leaves the apostrophe as it is.
export function KV_reportEscape(s) {
  return KV_neutralizeBidi(s == null ? '' : s)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

// Local time as the Chinese 24-hour form: 2026/8/13 09:05:07.
export function KV_reportNow(date) {
  const p2 = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}/${date.getMonth() + 1}/${date.getDate()} ` +
    `${p2(date.getHours())}:${p2(date.getMinutes())}:${p2(date.getSeconds())}`;
}

// Percentage with one decimal place; "0.0" when the divisor is 0.
export function KV_rate(part, whole) {
  return whole > 0 ? ((part / whole) * 100).toFixed(1) : '0.0';
}

// Counts shown on the report's cards.
export function KV_reportCounts(subs, results, applied) {
  const total = subs.length;
  const matched = results.filter((r) => r && r.matched).length;
  const diff = results.filter(KV_hasDiff).length;
  const app = applied.size;
  return {
    total, matched, diff, applied: app, unmatched: total - matched,
    matchRate: KV_rate(matched, total), applyRate: KV_rate(app, matched),
  };
}

const KV_REPORT_CSS = `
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
`;

// The two lists of what the script does not back, each a titled table; empty lists leave nothing.
export function KV_unbackedHtml(subs, unplaced, unread) {
  const esc = KV_reportEscape;
  let out = '';
  if (unplaced.length > 0) {
    out += `<h2 class="sec">原文中找不到位置的字幕（${unplaced.length} 条）</h2>\n<div class="tbl"><table>\n` +
      '<thead><tr><th>序号</th><th>开始时间</th><th>字幕</th></tr></thead>\n<tbody>\n' +
      unplaced.map((u) => {
        const s = subs[u.k] || {};
        return `<tr><td class="nw">${esc(s.index ?? u.index)}</td><td class="nw">${esc(KV_fmtTime(s.start_ms ?? 0))}</td>` +
          `<td class="tx">${esc(u.text)}</td></tr>`;
      }).join('\n') + '\n</tbody></table></div>\n';
  }
  if (unread.length > 0) {
    out += `<h2 class="sec">没有任何字幕覆盖的原文（${unread.length} 段）</h2>\n<div class="tbl"><table>\n` +
      '<thead><tr><th>段落</th><th>未被朗读的原文</th></tr></thead>\n<tbody>\n' +
      unread.map((p) => `<tr><td class="nw">原文第 ${esc(p.para)} 段</td><td class="tx">${esc(p.text)}</td></tr>`).join('\n') +
      '\n</tbody></table></div>\n';
  }
  return out;
}

// The whole report document for one run. input: subs, results, applied (Set of list positions),
// subName, format, date (a Date; the time shown in the header and footer); optional unplaced (subtitles
// with no place in the script) and unread (script passages no subtitle covers, from coverage.js), each
// listed after the table when not empty.
export function KV_buildReportHtml({ subs, results, applied, subName, format, date, unplaced = [], unread = [] }) {
  const esc = KV_reportEscape;
  const c = KV_reportCounts(subs, results, applied);
  const now = KV_reportNow(date);
  const card = (v, label, color) =>
    `<div class="card"><div class="v" style="color:${color}">${esc(v)}</div><div class="l">${label}</div></div>`;
  const rows = [];
  results.forEach((r, i) => {
    const s = subs[i];
    if (!s || !r) return;
    const status = r.matched ? (KV_hasDiff(r) ? '有差异' : '一致') : '未匹配';
    const fixed = r.matched && applied.has(i) ? r.corrected_text : '';
    const pct = r.matched ? Math.round((Number(r.confidence) || 0) * 100) : 0;
    const width = Math.max(0, Math.min(100, pct));
    rows.push('<tr>' +
      `<td class="nw">${esc(s.index)}</td>` +
      `<td class="nw">${esc(KV_fmtTime(s.start_ms))}</td>` +
      `<td class="tx">${esc(s.text)}</td>` +
      `<td class="tx">${esc(r.source_text)}</td>` +
      `<td class="tx fix">${esc(fixed)}</td>` +
      `<td class="nw">${status}</td>` +
      `<td class="nw"><span class="bar"><i style="width:${width}%"></i></span>${pct}%</td>` +
      `<td class="tx note">${esc(r.note)}</td>` +
      '</tr>');
  });
  return '<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="UTF-8">\n' +
    '<meta name="viewport" content="width=device-width, initial-scale=1">\n' +
    '<title>砚川·校对字幕 · 专业校对报告</title>\n' +
    `<style>${KV_REPORT_CSS}</style>\n</head>\n<body>\n<div class="wrap">\n` +
    '<div class="hd"><h1>砚川·校对字幕 · 专业校对报告</h1>' +
    '<p>以原文为唯一依据，逐字校对结果汇总 · 数据全程本地处理，不上传服务器</p>' +
    '<div class="meta">' +
    `<span>字幕文件：<b>${esc(subName)}</b></span>` +
    `<span>格式：<b>${esc(format)}</b></span>` +
    `<span>生成时间：<b>${esc(now)}</b></span>` +
    '</div></div>\n<div class="cards">' +
    card(c.total, '总字幕条数', '#0f766e') +
    card(c.matched, '已匹配原文', '#15803d') +
    card(c.diff, '含差异条目', '#b45309') +
    card(c.applied, '已应用修正', '#15803d') +
    card(c.unmatched, '未匹配条目', '#0f766e') +
    card(`${c.matchRate}%`, '匹配率', '#0f766e') +
    card(`${c.applyRate}%`, '修正应用率', '#0f766e') +
    '</div>\n<div class="tbl"><table>\n<thead><tr><th>序号</th><th>开始时间</th><th>原字幕</th>' +
    '<th>原文依据</th><th>修正后文本</th><th>状态</th><th>置信度</th><th>说明</th></tr></thead>\n<tbody>\n' +
    rows.join('\n') +
    '\n</tbody></table></div>\n' +
    KV_unbackedHtml(subs, unplaced, unread) +
    `<div class="ft">砚川·校对字幕 · LINTORA · 生成于 ${esc(now)}</div>\n` +
    '</div>\n</body>\n</html>\n';
}
