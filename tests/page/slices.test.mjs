// Work done a slice at a time: every row once and in order, the thread handed back when a slice's time
// is used.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_nextTask, KV_slicer, KV_sliceRanges, KV_runSliced, KV_runWhole, KV_SLICE_MS } from '../../page/js/bridge/slices.js';

// A clock the test moves: every call of now() costs `step` ms; pauses are counted, not waited for.
function fakeSlicer({ budgetMs = KV_SLICE_MS, step = 1 } = {}) {
  let t = 0;
  const log = { pauses: 0 };
  const slicer = KV_slicer({ budgetMs, now: () => (t += step), pause: async () => { log.pauses++; } });
  return { slicer, log };
}

test('the next task comes after the promises already settled and after a timer queued before it', async () => {
  const order = [];
  setTimeout(() => order.push('timer'), 0);
  await new Promise((r) => setTimeout(r, 5));
  const next = KV_nextTask().then(() => order.push('task'));
  Promise.resolve().then(() => order.push('microtask'));
  await next;
  assert.deepEqual(order, ['timer', 'microtask', 'task']);
});

test('ranges cover every position once, in order, and hand the thread back whenever a slice is used up', async () => {
  for (const count of [0, 1, 15, 16, 17, 1000, 5003]) {
    let t = 0;
    let pauses = 0;
    let sinceStart = 0;
    let longest = 0;
    const slicer = KV_slicer({ budgetMs: 10, now: () => t, pause: async () => { pauses++; sinceStart = 0; } });
    const seen = [];
    await KV_sliceRanges(count, (from, to) => {
      assert.ok(from < to, `empty range ${from}..${to}`);
      for (let k = from; k < to; k++) seen.push(k);
      t += 0.1 * (to - from); // 0.1 ms a row
      sinceStart += 0.1 * (to - from);
      longest = Math.max(longest, sinceStart);
    }, slicer);
    assert.deepEqual(seen, Array.from({ length: count }, (_, k) => k), `count ${count}`);
    // about one pause per 10 ms of work, and no slice runs on far past its time
    assert.ok(pauses >= Math.floor(count * 0.1 / 20), `count ${count}: ${pauses} pauses`);
    assert.ok(longest < 10 + KV_SLICE_MS, `count ${count}: a slice of ${longest} ms`);
  }
});

test('a costly range makes the next ones smaller, down to one row', async () => {
  let t = 0;
  const slicer = KV_slicer({ budgetMs: 10, now: () => t, pause: async () => {} });
  const sizes = [];
  await KV_sliceRanges(200, (from, to) => {
    sizes.push(to - from);
    t += 40 * (to - from); // 40 ms a row
  }, slicer);
  assert.equal(sizes[0], 16);
  assert.ok(sizes.slice(6).every((n) => n === 1), JSON.stringify(sizes));
  assert.equal(sizes.reduce((a, b) => a + b, 0), 200);
});

test('a generator run in slices returns what it returns in one piece and pauses at its yields', async () => {
  function* steps(n) {
    let sum = 0;
    for (let k = 0; k < n; k++) {
      sum += k;
      yield;
    }
    return sum;
  }
  const { slicer, log } = fakeSlicer({ budgetMs: 3 });
  assert.equal(await KV_runSliced(steps(100), slicer), KV_runWhole(steps(100)));
  assert.ok(log.pauses >= 30, String(log.pauses));
});
