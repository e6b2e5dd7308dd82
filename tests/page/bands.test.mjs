// Confidence bands that say something about the real rows: each band's share, and a filter for the least
// certain tenth of the matched rows whatever the fixed bands hold.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_bandCounts, KV_leastCut, KV_bandLabel, KV_rowPasses, KV_emptyFilter } from '../../page/js/review/find.js';

// As in the field: nearly every matched row is above 0.8, so the fixed bands below it are almost empty.
const rows = [
  ...Array.from({ length: 17 }, (_, n) => ({ matched: true, confidence: 0.99 - n * 0.01, diffs: [] })),
  { matched: true, confidence: 0.6, diffs: [] },
  { matched: true, confidence: 0.81, diffs: [] },
  { matched: false, confidence: 0, diffs: [] },
];

test('each band counts its rows and shows its share', () => {
  assert.deepEqual(KV_bandCounts(rows), { hi: 18, mid: 1, low: 0, none: 1, total: 20 });
  assert.equal(KV_bandLabel('中置信', 1, 20), '中置信 · 1 条（5%）');
  assert.equal(KV_bandLabel('低置信', 0, 20), '低置信 · 0 条（0%）');
  assert.equal(KV_bandLabel('中置信', 1, 1415), '中置信 · 1 条（<1%）');
});

test('the least certain tenth follows the rows, not the fixed thresholds', () => {
  // 19 matched rows: the tenth is 2 rows, 0.6 and 0.81.
  const cut = KV_leastCut(rows);
  assert.equal(cut, 0.81);
  const f = { ...KV_emptyFilter(), band: 'least', cut };
  const passed = rows.map((r, k) => KV_rowPasses(r, new Set(), f, k)).filter(Boolean).length;
  assert.equal(passed, 2);
  assert.equal(KV_rowPasses(rows[19], new Set(), f, 19), false, 'a row not matched is not in it');
  assert.equal(KV_leastCut([{ matched: false }]), -1);
});
