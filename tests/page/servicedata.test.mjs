import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_versionTagView, KV_toastView, KV_changelogHtml, KV_reviewSummaryHtml, KV_reviewListHtml, KV_reviewEnv,
  KV_feedbackParse, KV_feedbackPush, KV_feedbackCheck, KV_feedbackHistoryView } from '../../page/js/service/servicedata.js';

const info = { name: 'KORAVEX 工具', current_version: '0.9.1', latest_version: '0.9.2', build_no: '7', stage: 'beta',
  has_update: true, changelog: [{ version: '0.9.2', date: '2026-01-01', title: '<i>新</i>', items: ['一键导出', 'b', 'c', 'd'] }] };

test('version tag follows the version texts, not has_update', () => {
  assert.deepEqual(KV_versionTagView(info), { text: 'v0.9.1', cls: 'warn', title: 'KORAVEX 工具 v0.9.1 build7 beta .exe（云端 v0.9.2）' });
  const same = KV_versionTagView({ ...info, latest_version: '0.9.1', build_no: undefined, stage: undefined, has_update: true });
  assert.equal(same.text, '√ v0.9.1');
  assert.equal(same.cls, 'ok');
  assert.equal(same.title, 'KORAVEX 工具 v0.9.1 build  .exe（云端 v0.9.1）');
});

test('toast shows the first entry with at most three highlighted items; titles escaped', () => {
  const t = KV_toastView(info);
  assert.equal(t.title, '发现新版本 v0.9.2');
  assert.equal(t.sub, '当前 v0.9.1，点击查看更新内容');
  assert.match(t.clHtml, /v0\.9\.2 · &lt;i&gt;新&lt;\/i&gt;/);
  assert.equal((t.clHtml.match(/ut-item/g) || []).length, 3);
  assert.match(t.clHtml, /· <span class="t-em">一键<\/span>导出/);
  assert.equal(KV_toastView({ ...info, changelog: [] }).clHtml, '');
});

test('changelog box: version with date, escaped title, every item', () => {
  const html = KV_changelogHtml({ version: '1<2', date: null, title: null, items: ['<script>x</script>'] });
  assert.match(html, /v1&lt;2<\/div>/);
  assert.doesNotMatch(html, /cl-title/);
  assert.doesNotMatch(html, /<script>/);
  const full = KV_changelogHtml(info.changelog[0]);
  assert.match(full, /v0\.9\.2 · 2026-01-01/);
  assert.equal((full.match(/<li>/g) || []).length, 4);
  assert.equal(KV_changelogHtml(null), '');
});

test('reviews: summary, stars, labels, escaped comments', () => {
  assert.match(KV_reviewSummaryHtml({ count: 2, avg: 4.5 }), /4\.5[\s\S]*★★★★★[\s\S]*共 2 条公开评价/);
  assert.match(KV_reviewSummaryHtml({ count: 3, avg: 4.4 }), /★★★★☆/);
  assert.match(KV_reviewSummaryHtml({ count: 0 }), /暂无评价/);
  assert.equal(KV_reviewEnv({ env: 'web' }), '浏览器版');
  assert.equal(KV_reviewEnv({ env: 'win', ver: '0.9.1' }), 'Windows 版 v0.9.1');
  const html = KV_reviewListHtml({ list: [{ rating: 3, username: '<b>u</b>', env: 'win', ver: '', created_at: '2026-05-06 07:08:09',
    comment: '<img src=x onerror=alert(1)>\n第二行' }] });
  assert.match(html, /★★★☆☆/);
  assert.match(html, /&lt;b&gt;u&lt;\/b&gt;/);
  assert.match(html, />2026-05-06</);
  assert.doesNotMatch(html, /<img/);
  assert.match(html, /&lt;img src=x onerror=alert\(1\)&gt;\n第二行/);
  assert.match(KV_reviewListHtml({ list: [] }), /还没有公开评价。/);
});

test('feedback: checks, local history of 20, unreadable storage', () => {
  assert.equal(KV_feedbackCheck(''), '请填写详细内容');
  assert.equal(KV_feedbackCheck('     '.trim()), '请填写详细内容');
  assert.equal(KV_feedbackCheck('四个字啊'), '详细内容至少 5 个字');
  assert.equal(KV_feedbackCheck('五个字啊啊'), '');
  let list = [];
  for (let i = 1; i <= 21; i++) list = KV_feedbackPush(list, { time: 't', category: 'c', content: `n${i}` });
  assert.equal(list.length, 20);
  assert.equal(list[0].content, 'n21');
  assert.equal(list[19].content, 'n2');
  assert.deepEqual(KV_feedbackParse('{bad'), []);
  assert.deepEqual(KV_feedbackParse(null), []);
  assert.deepEqual(KV_feedbackParse('{"a":1}'), []);
  assert.equal(KV_feedbackHistoryView([]).count, '');
  const v = KV_feedbackHistoryView([{ time: '2026-01-01 00:00:00', category: '其他', content: '<x>' }]);
  assert.equal(v.count, '（共 1 条）');
  assert.match(v.html, /2026-01-01 00:00:00 · 其他[\s\S]*&lt;x&gt;/);
});
