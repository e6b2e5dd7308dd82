import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_neutralizeBidi } from '../../page/js/workflow/util.js';
import { KV_buildReportHtml } from '../../page/js/export/report.js';

const BIDI = ['\u202A', '\u202B', '\u202C', '\u202D', '\u202E', '\u2066', '\u2067', '\u2068', '\u2069'];

test('bidirectional controls become U+FFFD; neighbours and other marks stay', () => {
  for (const c of BIDI) assert.equal(KV_neutralizeBidi(`a${c}b`), 'a\uFFFDb', `U+${c.codePointAt(0).toString(16)}`);
  // left-to-right / right-to-left marks and joiners do not override anything
  assert.equal(KV_neutralizeBidi('\u200E\u200F\u200D\u2060'), '\u200E\u200F\u200D\u2060');
  assert.equal(KV_neutralizeBidi(null), '');
});

test('the report shows no override from any displayed text', () => {
  const evil = 'exe.\u202Etxt\u2066';
  const html = KV_buildReportHtml({
    subs: [{ index: 1, start_ms: 0, end_ms: 500, text: evil }],
    results: [{ index: 1, matched: true, confidence: 0.9, source_text: evil, corrected_text: evil, diffs: [], note: evil }],
    applied: new Set(), subName: evil, format: 'SRT', date: new Date(2026, 7, 13, 9, 5, 7),
  });
  for (const c of BIDI) assert.ok(!html.includes(c), `U+${c.codePointAt(0).toString(16)} left in the report`);
  assert.ok(html.includes('exe.\uFFFDtxt\uFFFD'));
});
