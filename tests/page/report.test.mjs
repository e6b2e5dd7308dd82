import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_buildReportHtml, KV_reportNow, KV_rate } from '../../page/js/export/report.js';

const sub = (index, text, start_ms = 1000) => ({ index, start_ms, end_ms: start_ms + 500, text });
const res = (index, o) => ({ index, matched: true, confidence: 0.9, source_text: '源', corrected_text: '改', diffs: [], note: '', ...o });
const diff = { diff_type: 'replace', sub_char: 'a', src_char: 'b', pos_sub: 0, pos_src: 0, hint: '' };

function build(subs, results, applied, extra = {}) {
  return KV_buildReportHtml({ subs, results, applied: new Set(applied), subName: 'a.srt', format: 'SRT',
    date: new Date(2026, 7, 13, 9, 5, 7), ...extra });
}
const card = (html, label) => {
  const m = html.match(new RegExp(`<div class="v"[^>]*>([^<]*)</div><div class="l">${label}</div>`));
  return m && m[1];
};
const rows = (html) => html.split('<tr>').slice(2);

test('rates have one decimal place and 0.0 for an empty divisor', () => {
  const cases = [
    { name: '3 subs, 2 matched, 1 applied', matched: [true, true, false], applied: [0], match: '66.7%', apply: '50.0%' },
    { name: 'nothing matched', matched: [false, false], applied: [], match: '0.0%', apply: '0.0%' },
    { name: 'all matched and applied', matched: [true], applied: [0], match: '100.0%', apply: '100.0%' },
  ];
  for (const c of cases) {
    const subs = c.matched.map((_, i) => sub(i + 1, 't'));
    const results = c.matched.map((m, i) => res(i + 1, { matched: m }));
    const html = build(subs, results, c.applied);
    assert.equal(card(html, '匹配率'), c.match, c.name);
    assert.equal(card(html, '修正应用率'), c.apply, c.name);
    assert.equal(card(html, '未匹配条目'), String(c.matched.filter((m) => !m).length), c.name);
  }
  assert.equal(KV_rate(0, 0), '0.0');
  const empty = build([], [], []);
  assert.equal(card(empty, '匹配率'), '0.0%');
  assert.equal(card(empty, '总字幕条数'), '0');
});

test('corrected column holds only applied matched rows; status and confidence per row', () => {
  const subs = [sub(1, 'x'), sub(2, 'y'), sub(3, 'z', 3723004)];
  const results = [
    res(1, { diffs: [diff], corrected_text: '应用了', confidence: 0.876 }),
    res(2, { diffs: [diff], corrected_text: '未应用' }),
    res(3, { matched: false, confidence: 0.4, corrected_text: '不匹配' }),
  ];
  const html = build(subs, results, [0, 2]);  // list positions
  const r = rows(html);
  assert.equal(r.length, 3);
  assert.match(r[0], /<td class="tx fix">应用了<\/td>/);
  assert.match(r[0], /有差异/);
  assert.match(r[0], /width:88%"><\/i><\/span>88%/);
  assert.match(r[1], /<td class="tx fix"><\/td>/);
  assert.match(r[2], /<td class="tx fix"><\/td>/, 'an unmatched result never shows a corrected text, applied or not');
  assert.match(r[2], /未匹配/);
  assert.match(r[2], /0%<\/td>/);
  assert.match(r[2], /01:02:03,004/);
  assert.equal(card(html, '含差异条目'), '2');
  assert.equal(card(html, '已应用修正'), '2');
});

test('a result without its subtitle gives no row', () => {
  const html = build([sub(1, 'x')], [res(1), res(2)], []);
  assert.equal(rows(html).length, 1);
});

test('every run text is escaped and the document has no script or outside resource', () => {
  const evil = '<script>alert(1)</script><img src=x onerror="alert(2)">&\'';
  const subs = [sub(1, evil)];
  const results = [res(1, { source_text: evil, corrected_text: evil, note: evil, diffs: [diff] })];
  const html = build(subs, results, [0], { subName: evil, format: evil });
  assert.doesNotMatch(html, /<script/i);
  assert.doesNotMatch(html, /<img/i);
  assert.doesNotMatch(html, /<[^>]*\s(src|href|on\w+)=/i);
  assert.doesNotMatch(html, /https?:|@import|url\(/i);
  assert.match(html, /&lt;script&gt;alert\(1\)&lt;\/script&gt;&lt;img src=x onerror=&quot;alert\(2\)&quot;&gt;&amp;'/);
  assert.match(html, /<html lang="zh-CN">/);
  assert.match(html, /<meta charset="UTF-8">/);
});

test('header, seven cards, table header and footer in order', () => {
  const html = build([sub(1, 'x')], [res(1)], []);
  const order = ['<title>砚川·校对字幕 · 专业校对报告</title>', '<h1>砚川·校对字幕 · 专业校对报告</h1>',
    '以原文为唯一依据，逐字校对结果汇总 · 数据全程本地处理，不上传服务器', '字幕文件：<b>a.srt</b>', '格式：<b>SRT</b>',
    '生成时间：<b>2026/8/13 09:05:07</b>', '总字幕条数', '已匹配原文', '含差异条目', '已应用修正', '未匹配条目', '匹配率', '修正应用率',
    '<th>序号</th><th>开始时间</th><th>原字幕</th><th>原文依据</th><th>修正后文本</th><th>状态</th><th>置信度</th><th>说明</th>',
    '砚川·校对字幕 · LINTORA · 生成于 2026/8/13 09:05:07'];
  let at = -1;
  for (const s of order) {
    const i = html.indexOf(s, at + 1);
    assert.ok(i > at, `missing or out of order: ${s}`);
    at = i;
  }
  assert.equal(KV_reportNow(new Date(2026, 11, 1, 23, 0, 0)), '2026/12/1 23:00:00');
});
