import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_historyId, KV_buildHistoryRecord, KV_historyRowHtml, KV_historyState } from '../../page/js/history/histdata.js';
import { KV_defaultApplied } from '../../page/js/review/results.js';

const d = { diff_type: 'replace', sub_char: 'a', src_char: 'b', pos_sub: 0, pos_src: 0, hint: '' };

test('default applied set: matched, confidence at least 0.8, with differences', () => {
  const results = [
    { index: 1, matched: true, confidence: 0.8, diffs: [d] },
    { index: 2, matched: true, confidence: 0.8, diffs: [] },
    { index: 3, matched: true, confidence: 0.79, diffs: [d] },
    { index: 4, matched: false, confidence: 0.95, diffs: [d] },
    { index: 5, matched: true, confidence: 1, diffs: [d, d] },
  ];
  assert.deepEqual([...KV_defaultApplied(results)], [0, 4]);  // list positions, not numbers
});

test('history id: milliseconds, underscore, five base-36 characters', () => {
  let k = 0;
  const seq = [0, 0.999999, 0.5, 0.1, 0.28];
  assert.equal(KV_historyId(1700000000123, () => seq[k++]), '1700000000123_0zi3a');
  assert.match(KV_historyId(5), /^5_[0-9a-z]{5}$/);
});

test('history record: names fall back, counts follow the run, ticks are not stored', () => {
  const st = { subName: '', format: '', subs: [{ index: 1 }, { index: 2 }], sourceName: '', sourceChars: 42,
    source: 'src', results: [{ index: 1, diffs: [d] }, { index: 2, diffs: [] }], applied: new Set([1]) };
  const rec = KV_buildHistoryRecord(st, 'id1', '2026-01-02 03:04:05');
  assert.deepEqual(Object.keys(rec), ['id', 'time', 'sub_name', 'format', 'sub_count', 'source_name', 'source_chars',
    'diff_count', 'applied_count', 'subs', 'source', 'results']);
  assert.equal(rec.sub_name, '未命名字幕');
  assert.equal(rec.source_name, '未命名原文');
  assert.equal(rec.sub_count, 2);
  assert.equal(rec.diff_count, 1);
  assert.equal(rec.applied_count, 1);
  assert.equal(rec.source_chars, 42);
});

test('history row: empty format shown as SRT, source line only when named, texts escaped', () => {
  const m = { id: 'x"1', time: '2026-01-02 03:04:05', sub_name: '<b>a.srt', format: '', sub_count: 3,
    source_name: '', diff_count: 2, applied_count: 1 };
  const html = KV_historyRowHtml(m);
  assert.match(html, /2026-01-02 03:04:05 · SRT · 3 条 · 差异 2 · 已应用 1/);
  assert.doesNotMatch(html, /原文：/);
  assert.match(html, /&lt;b&gt;a\.srt/);
  assert.match(html, /data-id="x&quot;1"/);
  assert.match(KV_historyRowHtml({ ...m, format: 'ASS', source_name: 'src.txt' }), /ASS · 3 条[\s\S]*原文：src\.txt/);
});

test('a saved record loads with the ticks it was saved with: unticked rows keep the subtitle, edits stay', () => {
  const subs = [{ index: 1, text: '今天天器' }, { index: 2, text: '我门' }, { index: 3, text: '低置信' }, { index: 4, text: '未匹配' }];
  const results = [
    { index: 1, matched: true, confidence: 0.9, diffs: [d], corrected_text: '今天天气' },
    { index: 2, matched: true, confidence: 0.9, diffs: [d], corrected_text: '我们', _orig: 'keep' },
    { index: 3, matched: true, confidence: 0.3, diffs: [d], corrected_text: '手改的' },
    { index: 4, matched: false, confidence: 0, diffs: [], corrected_text: '未匹配' },
  ];
  // Reviewed: the confident row 2 unticked, the low-confidence row 3 edited and ticked.
  const rec = KV_buildHistoryRecord({ subs, results, applied: new Set([0, 2]) }, 'id7', 't');
  assert.deepEqual(rec.results.map((r) => r.corrected_text), ['今天天气', '我门', '手改的', '未匹配']);
  assert.equal(results[1].corrected_text, '我们');
  const st = KV_historyState(structuredClone(rec));
  assert.deepEqual([...st.applied].sort(), [0, 2]);
  assert.equal(st.historyId, 'id7');
  assert.equal(st.subPath, null);
  assert.equal(st.sourceChars, 0);
  assert.equal(st.results[0]._orig, '今天天气');
  assert.equal(st.results[1]._orig, 'keep');
  const empty = KV_historyState({});
  assert.deepEqual(empty.subs, []);
  assert.deepEqual(empty.results, []);
  assert.equal(empty.subName, '');
});

test('the record built in slices is the record built whole, and its mark follows ticks and texts only', async () => {
  const { KV_buildHistoryRecordSliced, KV_historyMark } = await import('../../page/js/history/histdata.js');
  const { KV_slicer } = await import('../../page/js/bridge/slices.js');
  const n = 300;
  const subs = Array.from({ length: n }, (_, i) => ({ index: i + 1, start_ms: i, end_ms: i + 1, text: `字幕${i}` }));
  const results = subs.map((s, i) => ({ index: s.index, matched: i % 5 !== 0, confidence: 0.9, source_text: `原文${i}`,
    corrected_text: `改${i}`, diffs: i % 3 ? [d] : [], note: '' }));
  const st = { subName: 'a.srt', format: 'SRT', subs, sourceName: 'b.txt', sourceChars: 9, source: 'src', results,
    applied: new Set([1, 2, 7, 150, 299]) };
  let t = 0;
  let pauses = 0;
  const slicer = KV_slicer({ budgetMs: 1, now: () => (t += 1), pause: async () => { pauses++; } });
  const { record, mark } = await KV_buildHistoryRecordSliced(st, 'id9', 't', slicer);
  assert.ok(pauses > 3);
  assert.deepEqual(record, KV_buildHistoryRecord(st, 'id9', 't'));
  assert.equal(mark, KV_historyMark(st));
  // the same run read again: the same mark; a tick or an edit: another one
  assert.equal(KV_historyMark({ ...st, results: results.map((r) => ({ ...r })) }), mark);
  assert.notEqual(KV_historyMark({ ...st, applied: new Set([1, 2, 7, 150]) }), mark);
  assert.notEqual(KV_historyMark({ ...st, applied: new Set([1, 2, 7, 151, 299]) }), mark);
  const edited = results.map((r) => ({ ...r }));
  edited[7].corrected_text = '改过';
  assert.notEqual(KV_historyMark({ ...st, results: edited }), mark);
  // a row unticked while the record is built: the record and its mark agree on it
  const live = { ...st, applied: new Set(st.applied) };
  const slow = KV_slicer({ budgetMs: 1, now: () => (t += 1), pause: async () => { live.applied.delete(299); } });
  const late = await KV_buildHistoryRecordSliced(live, 'id9', 't', slow);
  assert.equal(late.record.results[299].corrected_text, subs[299].text);
  assert.equal(late.mark, KV_historyMark(live));
});

test('a re-check takes over the record of the same subtitle file and script', async () => {
  const { KV_pairRecordId } = await import('../../page/js/history/histdata.js');
  const meta = (id, sub, src, n = 3, chars = 40) => ({ id, sub_name: sub, source_name: src, sub_count: n, source_chars: chars });
  const list = [meta('2', 'ep02.srt', 'ep02.txt'), meta('1', 'ep01.srt', 'ep01.txt')];
  const cases = [
    { rec: meta('', 'ep01.srt', 'ep01.txt'), id: '1' },
    { rec: meta('', 'ep01.srt', 'ep02.txt'), id: null },           // another script: another programme
    { rec: meta('', 'ep01.srt', 'ep01.txt', 4), id: null },        // same names, another file
    { rec: meta('', 'ep01.srt', 'ep01.txt', 3, 41), id: null },
    { rec: meta('', 'ep03.srt', 'ep03.txt'), id: null },
  ];
  for (const c of cases) assert.equal(KV_pairRecordId(list, c.rec), c.id, JSON.stringify(c.rec));
  assert.equal(KV_pairRecordId(null, meta('', 'a', 'b')), null);
});
