// A tick costs its row, not the list: it reads one result, records one undo step and tells the
// change hooks (which keep the work), on a list of 30,000 rows as on a short one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../page/js/workflow/state.js';
import { KV_tickAction, KV_onReviewChange, KV_reviewUndo, reviewUndo } from '../../page/js/review/reviewview.js';

// Results whose row reads are counted.
function countedResults(n) {
  const rows = [];
  for (let k = 0; k < n; k++) {
    rows.push({ index: k + 1, matched: true, confidence: 0.9, source_text: '算', corrected_text: '算', diffs: [], _orig: '算' });
  }
  const reads = { n: 0 };
  const results = new Proxy(rows, {
    get(target, key, recv) {
      if (typeof key === 'string' && /^\d+$/.test(key)) reads.n++;
      return Reflect.get(target, key, recv);
    },
  });
  return { results, reads };
}

test('ticking and unticking one of 30,000 rows reads that row only and is one undo step each', () => {
  const { results, reads } = countedResults(30000);
  state.subs = new Array(30000).fill(null).map((_, k) => ({ index: k + 1, start_ms: 0, end_ms: 1, text: '蒜' }));
  state.results = results;
  state.applied = new Set([4]); // positions: the row numbered 5
  let changes = 0;
  KV_onReviewChange(() => { changes++; });
  KV_tickAction(20000, true);
  KV_tickAction(4, false);
  KV_tickAction(4, false); // already unticked: nothing happens
  assert.ok(reads.n <= 6, `${reads.n} row reads`);
  assert.deepEqual([...state.applied].sort((a, b) => a - b), [20000]);
  assert.equal(changes, 2);
  assert.equal(reviewUndo.done.length, 2);
  assert.equal(reviewUndo.done[0].name, '勾选第 20001 条');
  KV_reviewUndo();
  assert.deepEqual([...state.applied].sort((a, b) => a - b), [4, 20000]);
  KV_reviewUndo();
  assert.deepEqual([...state.applied], [4]);
});
