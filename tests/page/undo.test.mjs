// The undo history of the review: every kind of action goes back and forward exactly, a new action
// drops what was undone, the history keeps its last 200 steps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_createUndo, KV_undoClear, KV_captureReview, KV_reviewStep, KV_editStep, KV_swapStep, KV_undoPush,
  KV_undo, KV_redo, KV_undoTitle, KV_UNDO_LIMIT, KV_undoToKept, KV_undoFromKept,
} from '../../page/js/review/undo.js';
import { KV_bulkApply, KV_runQuickOp } from '../../page/js/review/quickops.js';
import { KV_defaultApplied } from '../../page/js/review/results.js';
import { KV_setGroup } from '../../page/js/review/groups.js';

const diff = (sub, src) => ({ diff_type: 'replace', sub_char: sub, src_char: src, pos_sub: 0, pos_src: 0, hint: '' });

// Four rows: a confident fix, a middle one, an unmatched line, a matched row with no difference.
function fixture() {
  const subs = [{ text: '云计蒜，好。' }, { text: '我门 去' }, { text: '嗯嗯' }, { text: 'ＡＢ１' }];
  const results = [
    { index: 1, matched: true, confidence: 0.9, source_text: '云计算，好。', corrected_text: '云计算，好。', diffs: [diff('蒜', '算')] },
    { index: 2, matched: true, confidence: 0.6, source_text: '我们 去', corrected_text: '我们  去', diffs: [diff('门', '们')] },
    { index: 3, matched: false, confidence: 0, source_text: '', corrected_text: '嗯嗯', diffs: [] },
    { index: 4, matched: true, confidence: 1, source_text: 'ＡＢ１', corrected_text: 'ＡＢ１', diffs: [] },
  ];
  for (const r of results) r._orig = r.corrected_text;
  return { subs, results, applied: KV_defaultApplied(results) };
}

const snap = (st) => ({ texts: st.results.map((r) => r.corrected_text), applied: [...st.applied].sort() });

// Each action as the page runs it: name and body changing st in place. The applied set holds list
// positions.
const ACTIONS = [
  ['tick', (st) => st.applied.add(1)],
  ['untick', (st) => st.applied.delete(0)],
  ['全部应用', (st) => KV_bulkApply('all', st.results, st.applied)],
  ['仅应用高置信', (st) => { st.applied.clear(); KV_bulkApply('high', st.results, st.applied); st.applied.add(3); }],
  ['全部忽略', (st) => KV_bulkApply('none', st.results, st.applied)],
  ['去除所有标点', (st) => KV_runQuickOp('punct', st.results, st.applied)],
  ['去除多余空格', (st) => KV_runQuickOp('space', st.results, st.applied)],
  ['统一全角/半角', (st) => KV_runQuickOp('half', st.results, st.applied)],
  // The run's own text differs from the row's current one, as after an edit.
  ['还原修正文本', (st) => { st.results[1]._orig = '我们去'; KV_runQuickOp('reset', st.results, st.applied); }],
  ['相同修正', (st) => KV_setGroup({ key: '蒜→算', from: '蒜', to: '算', rows: [0] }, st.results, st.applied, false)],
];

test('every review action is undone to the exact state before it and redone to the state after it', () => {
  for (const [name, act] of ACTIONS) {
    const st = fixture();
    const h = KV_createUndo();
    const before = snap(st);
    const cap = KV_captureReview(st.results, st.applied);
    act(st);
    const after = snap(st);
    assert.notDeepEqual(after, before, `${name} changes something`);
    assert.ok(KV_undoPush(h, KV_reviewStep(name, cap, st.results, st.applied)), name);
    assert.ok(KV_undo(h, st), name);
    assert.deepEqual(snap(st), before, `${name} undone`);
    assert.ok(KV_redo(h, st), name);
    assert.deepEqual(snap(st), after, `${name} redone`);
    assert.equal(KV_redo(h, st), null, `${name}: nothing more to redo`);
  }
});

test('an action that changes nothing leaves no step; a step only holds what changed', () => {
  const st = fixture();
  const h = KV_createUndo();
  const cap = KV_captureReview(st.results, st.applied);
  assert.equal(KV_undoPush(h, KV_reviewStep('全部应用', cap, st.results, st.applied)), false);
  assert.equal(h.done.length, 0);
  st.applied.add(2);
  const step = KV_reviewStep('全部应用', cap, st.results, st.applied);
  assert.deepEqual([step.added, step.removed, step.texts], [[2], [], []]);
  KV_undoPush(h, step);
  assert.equal(KV_undoTitle(h), '撤销：全部应用（1 条）');
  assert.equal(KV_undoTitle(h, true), '重做');
});

test('an edit is one step from entering the text to leaving it, with the tick typing set', () => {
  const st = fixture();
  const h = KV_createUndo();
  st.results[1].corrected_text = '我们去了';
  st.applied.add(1);
  KV_undoPush(h, KV_editStep('编辑第 2 条', 1, '我们  去', '我们去了', false, true));
  assert.equal(KV_editStep('x', 1, 'a', 'a', true, true), null);
  KV_undo(h, st);
  assert.equal(st.results[1].corrected_text, '我们  去');
  assert.equal(st.applied.has(1), false);
  KV_redo(h, st);
  assert.equal(st.results[1].corrected_text, '我们去了');
  assert.equal(st.applied.has(1), true);
});

// The passes (the word dictionary among them) run inside a check, so a re-run's step covers them.
test('a re-run is undone to the previous result list and applied set, and redone to the new one', () => {
  const prev = fixture();
  const next = fixture();
  next.results[0].corrected_text = '新的';
  const st = { results: next.results, applied: next.applied };
  const h = KV_createUndo();
  next.applied.delete(0);
  next.applied.add(4);
  const want = { prev: snap(prev), next: snap(next) };
  KV_undoPush(h, KV_swapStep('重新校对', prev, next));
  KV_undo(h, st);
  assert.deepEqual(snap(st), want.prev);
  assert.equal(st.results[0], prev.results[0], 'the changed row is the one from before');
  KV_redo(h, st);
  assert.deepEqual(snap(st), want.next);
  assert.equal(st.results[0], next.results[0]);
});

// A re-run keeps what it changed, not the lists: rows equal in both runs are not held by the step.
test('a re-run step holds only the rows and ticks that changed', () => {
  const prev = fixture();
  const next = fixture();
  next.results[2].corrected_text = '改了';
  const step = KV_swapStep('重新校对', prev, next);
  assert.equal(step.swap, undefined);
  assert.deepEqual(step.rerun.rows.map(([k]) => k), [2]);
  assert.deepEqual([step.rerun.added, step.rerun.removed], [[], []]);
  // rows added or removed by the run: both lists are kept whole
  const longer = { results: [...next.results, { ...next.results[0] }], applied: next.applied };
  const whole = KV_swapStep('重新校对', prev, longer);
  const st = { results: longer.results, applied: longer.applied };
  const h = KV_createUndo();
  KV_undoPush(h, whole);
  KV_undo(h, st);
  assert.equal(st.results, prev.results);
});

test('undo after undo walks back in order; a new action after an undo drops what was undone', () => {
  const st = fixture();
  const h = KV_createUndo();
  const states = [snap(st)];
  for (const k of [2, 4, 3]) {
    const cap = KV_captureReview(st.results, st.applied);
    st.applied.add(k - 1);
    KV_undoPush(h, KV_reviewStep(`勾选第 ${k} 条`, cap, st.results, st.applied));
    states.push(snap(st));
  }
  KV_undo(h, st);
  KV_undo(h, st);
  assert.deepEqual(snap(st), states[1]);
  assert.equal(KV_undoTitle(h, true), '重做：勾选第 4 条（1 条）');
  const cap = KV_captureReview(st.results, st.applied);
  st.applied.delete(0);
  KV_undoPush(h, KV_reviewStep('取消勾选第 1 条', cap, st.results, st.applied));
  assert.equal(h.undone.length, 0);
  assert.equal(KV_redo(h, st), null);
  KV_undo(h, st);
  KV_undo(h, st);
  assert.deepEqual(snap(st), states[0]);
  assert.equal(KV_undo(h, st), null);
});

test('the history keeps the last 200 steps; clearing binds it to another list', () => {
  assert.ok(KV_UNDO_LIMIT >= 200);
  const st = { results: [{ index: 0, corrected_text: '' }], applied: new Set() };
  const h = KV_createUndo();
  for (let n = 1; n <= 250; n++) {
    const cap = KV_captureReview(st.results, st.applied);
    st.results[0].corrected_text = String(n);
    KV_undoPush(h, KV_reviewStep(`编辑 ${n}`, cap, st.results, st.applied));
  }
  assert.equal(h.done.length, KV_UNDO_LIMIT);
  let undone = 0;
  while (KV_undo(h, st)) undone++;
  assert.equal(undone, KV_UNDO_LIMIT);
  assert.equal(st.results[0].corrected_text, String(250 - KV_UNDO_LIMIT));
  const other = [];
  KV_undoClear(h, other);
  assert.deepEqual([h.done.length, h.undone.length, h.owner], [0, 0, other]);
});

test('a bulk action over 10,000 rows is recorded as its changes only', () => {
  const results = Array.from({ length: 10000 }, (_, k) => ({ index: k + 1, matched: true, confidence: 0.9,
    corrected_text: `行${k}`, diffs: k % 3 === 0 ? [diff('a', 'b')] : [] }));
  const applied = new Set();
  const cap = KV_captureReview(results, applied);
  KV_bulkApply('all', results, applied);
  const step = KV_reviewStep('全部应用', cap, results, applied);
  assert.equal(step.added.length, 3334);
  assert.equal(step.texts.length, 0);
  assert.equal(step.count, 3334);
});

test('the history kept with the review comes back after a restart: every action undone and redone again', () => {
  const st = fixture();
  const h = KV_createUndo();
  const states = [snap(st)];
  // An earlier check's swap: the kept history starts after it, its result lists are not kept.
  KV_undoPush(h, KV_swapStep('重新校对', { results: [], applied: new Set() }, st));
  for (const [name, act] of ACTIONS.slice(0, 6)) {
    const cap = KV_captureReview(st.results, st.applied);
    act(st);
    KV_undoPush(h, KV_reviewStep(name, cap, st.results, st.applied));
    states.push(snap(st));
  }
  KV_undo(h, st);
  KV_undo(h, st);
  const kept = JSON.parse(JSON.stringify(KV_undoToKept(h)));
  assert.deepEqual([kept.done.length, kept.undone.length], [4, 2], 'the swap and what lies below it stay behind');

  // What a restart brings back: the review as it was and the kept history, on fresh objects.
  const back = { results: JSON.parse(JSON.stringify(st.results)), applied: new Set(st.applied) };
  const h2 = KV_createUndo();
  assert.equal(KV_undoFromKept(h2, kept, 'owner', back.results.length), true);
  assert.equal(h2.owner, 'owner');
  assert.ok(KV_redo(h2, back));
  assert.deepEqual(snap(back), states[5]);
  KV_undo(h2, back);
  for (let k = 4; k >= 1; k--) {
    assert.ok(KV_undo(h2, back), `undo to state ${k - 1}`);
    assert.deepEqual(snap(back), states[k - 1]);
  }
  assert.equal(KV_undo(h2, back), null, 'nothing below the kept steps');
});

test('the kept history is bounded, and a malformed one brings nothing back', () => {
  const h = KV_createUndo();
  for (let k = 0; k < 30; k++) KV_undoPush(h, KV_editStep(`编辑第 ${k} 条`, k, 'a', 'b', false, false));
  assert.equal(KV_undoToKept(h, { steps: 10 }).done.length, 10);
  assert.equal(KV_undoToKept(h, { rows: 7 }).done.length, 7);
  assert.equal(KV_undoToKept(h).done.at(-1).name, '编辑第 29 条', 'the newest steps are kept');
  const good = KV_undoToKept(h);
  const cases = [
    { name: 'a row past the list', kept: { done: [{ name: 'x', added: [40], removed: [], texts: [] }], undone: [] } },
    { name: 'a text pair cut short', kept: { done: [{ name: 'x', added: [], removed: [], texts: [[1, 'a']] }], undone: [] } },
    { name: 'no object', kept: 'junk' },
  ];
  for (const c of cases) {
    const h2 = KV_createUndo();
    assert.equal(KV_undoFromKept(h2, c.kept, null, 30), false, c.name);
    assert.deepEqual([h2.done.length, h2.undone.length], [0, 0], c.name);
  }
  const h3 = KV_createUndo();
  assert.equal(KV_undoFromKept(h3, good, null, 30), true);
  assert.equal(h3.done.length, 30);
});

test('a re-check of the same rows ends the kept history too, and never stops the keeping', () => {
  const h = KV_createUndo();
  KV_undoPush(h, KV_editStep('编辑第 1 条', 1, 'a', 'b', false, false));
  const results = [{ corrected_text: 'x' }, { corrected_text: 'y' }];
  const again = [{ corrected_text: 'x' }, { corrected_text: 'z' }];
  const step = KV_swapStep('重新校对', { results, applied: new Set([0]) }, { results: again, applied: new Set([1]) });
  assert.ok(step.rerun && !step.swap, 'the same number of rows: only the changed rows are kept');
  KV_undoPush(h, step);
  KV_undoPush(h, KV_editStep('编辑第 0 条', 0, 'x', 'w', false, false));
  const kept = KV_undoToKept(h);
  assert.deepEqual(kept.done.map((s) => s.name), ['编辑第 0 条']);
});
