import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_summaryCounts, KV_summaryHtml, KV_docxRecords, KV_supportMailto } from '../../page/js/export/exportdata.js';

const d = { diff_type: 'replace', sub_char: 'a', src_char: 'b', pos_sub: 1, pos_src: 2, hint: 'h' };

test('summary counts and warning lines', () => {
  const results = [
    { index: 1, matched: true, confidence: 0.5, diffs: [d] },
    { index: 2, matched: true, confidence: 0.55, diffs: [d] },
    { index: 3, matched: false, confidence: 0, diffs: [] },
    { index: 4, matched: true, confidence: 0.3, diffs: [] },
  ];
  const c = KV_summaryCounts([1, 2, 3, 4], results, new Set([2]));
  assert.deepEqual(c, { total: 4, diff: 2, applied: 1, unmatched: 1, low: 1 });
  const html = KV_summaryHtml(c);
  assert.match(html, /共 <b>4<\/b> 条字幕，含差异 <b>2<\/b> 条，已应用修正 <b>1<\/b> 条。/);
  assert.match(html, /注意：1 条字幕未在原文中找到对应位置，未做修正，请在校对页人工检查。/);
  assert.match(html, /注意：1 条为低置信修正，建议导出前在校对页逐条确认。/);
  assert.doesNotMatch(KV_summaryHtml({ total: 0, diff: 0, applied: 0, unmatched: 0, low: 0 }), /注意/);
});

test('Word report records carry exactly the report fields with defaults', () => {
  const out = KV_docxRecords([{ index: 1, start_ms: 0, end_ms: 5, text: 't', extra: 1 }],
    [{ index: 1, matched: true, _orig: 'o', corrected_text: 'c', diffs: [{ diff_type: 'insert', sub_char: '', src_char: 'x' }] }]);
  assert.deepEqual(out, {
    subtitles: [{ index: 1, start_ms: 0, end_ms: 5, text: 't' }],
    results: [{ index: 1, matched: true, confidence: 0, source_text: '', corrected_text: 'c', note: '',
      diffs: [{ diff_type: 'insert', sub_char: '', src_char: 'x', hint: '', pos_sub: 0, pos_src: 0 }] }],
  });
});

test('support mail link percent-encodes the subject as UTF-8', () => {
  assert.equal(KV_supportMailto('help@x.invalid'),
    'mailto:help@x.invalid?subject=%E3%80%90%E4%B8%93%E5%B1%9E%E6%8A%80%E6%9C%AF%E6%94%AF%E6%8C%81%E3%80%91%E7%A0%9A%E5%B7%9D%C2%B7%E6%A0%A1%E5%AF%B9%E5%AD%97%E5%B9%95');
});
