// Work done a slice at a time: every row once and in order, the thread handed back when a slice's time
// is used, and the run's preparation in slices ending exactly where the passes run in one piece end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_nextTask, KV_slicer, KV_sliceRanges, KV_runSliced, KV_runWhole, KV_SLICE_MS } from '../../page/js/bridge/slices.js';
import { KV_prepareResults } from '../../page/js/review/prepare.js';
import { KV_applyPunctPolicy } from '../../page/js/review/punctpolicy.js';
import { KV_highPrecisionPass, KV_wordPass, KV_normText, KV_normTextSliced } from '../../page/js/review/passes.js';
import { KV_defaultApplied, KV_hasDiff } from '../../page/js/review/results.js';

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

test('the source normalised in pieces equals it normalised whole, surrogate pairs across a piece edge included', async () => {
  const text = '他，。再 做😀作像\u3000其😀😀任力子。'.repeat(7);
  for (const piece of [1, 2, 3, 5, 8192]) {
    const { slicer } = fakeSlicer({ budgetMs: 0 });
    assert.equal(await KV_normTextSliced(text, slicer, piece), KV_normText(text), `piece ${piece}`);
  }
});

// A run's answer: punctuation differences, a homophone line the engine missed, preset and dictionary
// words, a low-confidence line, a line with no subtitle, lines that repeat.
const D = (diff_type, sub_char, src_char, pos_sub, pos_src = pos_sub) => ({ diff_type, sub_char, src_char, pos_sub, pos_src, hint: '' });
const SOURCE = '今天天气很好，我们去公园。\n我们用云计算和大数据。\n她在家里看书。\n你好，世界！';
const ROWS = [
  { sub: '今天天器很好 我们去公园', matched: true, confidence: 0.9, source_text: '今天天气很好，我们去公园。',
    corrected: '今天天气很好，我们去公园。', diffs: [D('replace', '器', '气', 9), D('insert', '', '，', 18), D('insert', '', '。', 34)] },
  { sub: '我们用云计蒜和大数剧', matched: true, confidence: 0.85, source_text: '我们用云计算和大数据。',
    corrected: '我们用云计蒜和大数剧。', diffs: [D('insert', '', '。', 30)] },
  { sub: '他再家里看书', matched: false, confidence: 0, source_text: '', corrected: '他再家里看书', diffs: [] },
  { sub: '你好 世界', matched: true, confidence: 0.6, source_text: '你好，世界！', corrected: '你好，世界！',
    diffs: [D('insert', '', '，', 7), D('insert', '', '！', 13)] },
  { sub: '完全没有的话', matched: false, confidence: 0, source_text: '', corrected: '完全没有的话', diffs: [] },
  { sub: '你好世界', matched: true, confidence: 1, source_text: '你好世界', corrected: '你好世界', diffs: [] },
];

function fixture(repeat) {
  const subs = [];
  const results = [];
  for (let n = 0; n < repeat; n++) {
    ROWS.forEach((row, k) => {
      const index = n * ROWS.length + k + 1;
      subs.push({ index, start_ms: index * 1000, end_ms: index * 1000 + 900, text: row.sub });
      results.push({ index, matched: row.matched, confidence: row.confidence, source_text: row.source_text,
        corrected_text: row.corrected, diffs: structuredClone(row.diffs), note: '' });
    });
  }
  // a result past the last subtitle: the passes leave it alone
  results.push({ index: 999, matched: true, confidence: 0.95, source_text: '多余', corrected_text: '多余',
    diffs: [D('replace', '于', '余', 3)], note: '' });
  return { subs, results };
}

// The passes as the page ran them in one piece after the answer.
function prepareWhole(results, subs, source, { policy, high, preset, dict }) {
  KV_applyPunctPolicy(results, subs, policy);
  if (high) KV_highPrecisionPass(results, subs, source);
  KV_wordPass(results, subs, preset, dict);
  for (const r of results) r._orig = r.corrected_text;
  const applied = KV_defaultApplied(results);
  return { applied, matched: results.filter((r) => r.matched).length, diff: results.filter(KV_hasDiff).length };
}

test('the run prepared in slices ends exactly where the passes in one piece end', async () => {
  const optsList = [
    { policy: 'source', high: true, preset: '科技', dict: [['看书', '读书'], ['世界', '$&']] },
    { policy: 'keep', high: false, preset: '通用', dict: [] },
    { policy: 'space', high: true, preset: '法律', dict: [['云计蒜', '云计算']] },
  ];
  for (const opts of optsList) {
    for (const repeat of [1, 40]) {
      const whole = fixture(repeat);
      const sliced = fixture(repeat);
      const want = prepareWhole(whole.results, whole.subs, SOURCE, opts);
      const { slicer, log } = fakeSlicer({ budgetMs: 2 });
      const got = await KV_prepareResults(sliced.results, sliced.subs, SOURCE, opts, slicer);
      const name = `${opts.policy}/${opts.preset}/${repeat}`;
      assert.deepEqual(sliced.results, whole.results, name);
      assert.deepEqual([...got.applied].sort((a, b) => a - b), [...want.applied].sort((a, b) => a - b), name);
      assert.equal(got.matched, want.matched, name);
      assert.equal(got.diff, want.diff, name);
      if (repeat > 1) assert.ok(log.pauses > 3, `${name}: ${log.pauses} pauses`);
    }
  }
  // the fixture really exercises the passes
  const { results, subs } = fixture(1);
  const out = prepareWhole(results, subs, SOURCE, optsList[0]);
  assert.equal(results[2].matched, true);
  assert.match(results[1].corrected_text, /云计算/);
  assert.ok(out.applied.size >= 2);
});
