// What the script does not back: unplaced subtitles, script passages no subtitle covers, and both in the
// HTML report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_unplacedSubtitles, KV_unreadPassages, KV_unreadLine, KV_MIN_UNREAD, KV_csvExtraRows,
} from '../../page/js/review/coverage.js';
import { KV_buildReportHtml } from '../../page/js/export/report.js';

const M = (source_text) => ({ matched: true, source_text });
const U = { matched: false, source_text: '' };

test('unread passages: per paragraph, at least 10 characters besides punctuation, with the row before them', () => {
  const source = [
    '第一段完整读过了。',
    '',
    '第二段开头读过，后面这一句话整整十个字没读。',
    '第三段：一二三四五六七八九，短的。',
    '甲乙丙丁戊己庚辛壬癸子丑',
  ].join('\n');
  const results = [M('第一段完整读过了。'), U, M('第二段开头读过，'), M('第三段：'), M('六七八九，短的。')];
  const got = KV_unreadPassages(source, results);
  assert.deepEqual(got.map((p) => [p.para, p.text, p.near]), [
    [2, '后面这一句话整整十个字没读。', 2],
    // The fourth line: no subtitle at all.
    [4, '甲乙丙丁戊己庚辛壬癸子丑', 4],
  ]);
  // "一二三四五" is only five characters: not listed; nine with its punctuation is still under ten.
  assert.ok(KV_MIN_UNREAD === 10);
  assert.equal(KV_unreadLine(got[0]), '原文第 2 段：「后面这一句话整整十个字没读。」未被朗读');
  assert.match(KV_unreadLine({ para: 3, text: '字'.repeat(40) }), /^原文第 3 段：「字{24}…」未被朗读$/);
});

test('a subtitle placed out of order still covers its passage; an empty source lists nothing', () => {
  const source = '开头这一段有十几个字会被后面的字幕读到。\n结尾这一段也有十几个字被前面的字幕读到。';
  const results = [M('结尾这一段也有十几个字被前面的字幕读到。'), M('开头这一段有十几个字会被后面的字幕读到。')];
  assert.deepEqual(KV_unreadPassages(source, results), []);
  assert.deepEqual(KV_unreadPassages('', results), []);
});

test('unplaced subtitles are the unmatched results with a subtitle', () => {
  const subs = [{ text: 'a' }, { text: '即兴的一句' }, { text: 'c' }];
  const results = [{ index: 1, ...M('a') }, { index: 2, ...U }, { index: 3, ...U }];
  assert.deepEqual(KV_unplacedSubtitles(results, subs.slice(0, 2)), [{ k: 1, index: 2, text: '即兴的一句' }]);
});

test('the HTML report lists both after its table, escaped; without them it has no such section', () => {
  const subs = [{ index: 1, start_ms: 61000, end_ms: 62000, text: '<即兴>' }];
  const results = [{ index: 1, ...U, corrected_text: '<即兴>', confidence: 0, diffs: [], note: '' }];
  const base = { subs, results, applied: new Set(), subName: 'a.srt', format: 'SRT', date: new Date(2026, 0, 2) };
  const plain = KV_buildReportHtml(base);
  assert.ok(!plain.includes('<h2 class="sec">'));
  const html = KV_buildReportHtml({ ...base, unplaced: [{ k: 0, index: 1, text: '<即兴>' }],
    unread: [{ para: 12, text: '没有人读的一段原文&内容', near: -1 }] });
  assert.ok(html.includes('原文中找不到位置的字幕（1 条）'));
  assert.ok(html.includes('<td class="tx">&lt;即兴&gt;</td></tr>'));
  assert.ok(html.includes('<td class="nw">原文第 12 段</td><td class="tx">没有人读的一段原文&amp;内容</td>'));
  assert.ok(html.indexOf('没有任何字幕覆盖的原文（1 段）') > html.indexOf('</tbody></table></div>'));
});

test('the CSV report gets one extra row per unplaced subtitle and per unread passage, four texts each', () => {
  assert.deepEqual(KV_csvExtraRows([{ k: 4, index: 5, text: '即兴' }], [{ para: 12, text: '没人读', near: 3 }]), [
    ['5', '即兴', '', '原文中找不到位置（口播增加或未匹配）'],
    ['原文第 12 段', '', '没人读', '原文未被朗读'],
  ]);
  assert.deepEqual(KV_csvExtraRows([], []), []);
});
