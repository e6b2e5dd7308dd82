// The rules on results that the review list, history, summary and reports share.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_HIGH_CONFIDENCE, KV_MID_CONFIDENCE, KV_hasDiff, KV_isDefaultApplied } from '../../page/js/review/results.js';
import { KV_chipOf } from '../../page/js/review/quickops.js';
import { KV_summaryCounts } from '../../page/js/export/exportdata.js';

const d = { diff_type: 'replace' };

test('differences and the default rule on incomplete results', () => {
  const cases = [
    // Loaded history records and page passes can leave fields out or give them other types.
    { name: 'no result', r: null, diff: false, applied: false },
    { name: 'diffs missing', r: { matched: true, confidence: 1 }, diff: false, applied: false },
    { name: 'diffs not a list', r: { matched: true, confidence: 1, diffs: { length: 1 } }, diff: false, applied: false },
    { name: 'confidence as text', r: { matched: true, confidence: '0.9', diffs: [d] }, diff: true, applied: true },
    { name: 'confidence missing', r: { matched: true, diffs: [d] }, diff: true, applied: false },
    { name: 'unmatched', r: { matched: false, confidence: 1, diffs: [d] }, diff: true, applied: false },
  ];
  for (const c of cases) {
    assert.equal(KV_hasDiff(c.r), c.diff, c.name);
    assert.equal(KV_isDefaultApplied(c.r), c.applied, c.name);
  }
});

test('the chips, the default set and the summary\'s low count meet at the same thresholds', () => {
  const at = (confidence) => ({ index: 1, matched: true, confidence, diffs: [d] });
  assert.equal(KV_chipOf(at(KV_HIGH_CONFIDENCE)).cls, 'hi');
  assert.equal(KV_isDefaultApplied(at(KV_HIGH_CONFIDENCE)), true);
  assert.equal(KV_isDefaultApplied(at(KV_HIGH_CONFIDENCE - 1e-9)), false);
  assert.equal(KV_chipOf(at(KV_HIGH_CONFIDENCE - 1e-9)).cls, 'mid');
  assert.equal(KV_chipOf(at(KV_MID_CONFIDENCE)).cls, 'mid');
  assert.equal(KV_chipOf(at(KV_MID_CONFIDENCE - 1e-9)).cls, 'low');
  const low = (c) => KV_summaryCounts([{}], [at(c)], new Set()).low;
  assert.deepEqual([low(KV_MID_CONFIDENCE), low(KV_MID_CONFIDENCE - 1e-9)], [0, 1]);
});
