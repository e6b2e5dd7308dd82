// The kept review: what is written, what comes back after a crash (the latest ticks and edits, or the
// large part's own when the small part is older or missing), the offer's text and the save throttle.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_reviewFiles, KV_keptBase, KV_keptMarks, KV_keptRestore, KV_keptOffer, KV_keptUnreadable, KV_throttle,
} from '../../page/js/history/keptreview.js';

const diff = (sub, src) => ({ diff_type: 'replace', sub_char: sub, src_char: src, pos_sub: 0, pos_src: 0, hint: '' });

function run(n, name) {
  const subs = [];
  const results = [];
  for (let k = 0; k < n; k++) {
    subs.push({ index: k + 1, start_ms: k * 1000, end_ms: k * 1000 + 900, text: `第${k}句蒜` });
    results.push({ index: k + 1, matched: k % 3 !== 2, confidence: 0.9, source_text: `第${k}句算`,
      corrected_text: `第${k}句算`, diffs: [diff('蒜', '算')], note: '' });
  }
  for (const r of results) r._orig = r.corrected_text;
  return { name, path: `/v/${name}`, format: 'SRT', encoding: 'UTF-8', warning: '', subs, results, applied: new Set([1, 2]),
    historyId: null, aligned: true };
}

// A page state of a two-file batch, the second current; a round trip through JSON as the store does.
function page() {
  const a = run(4, 'a.srt');
  const b = run(6, 'b.srt');
  return {
    subs: b.subs, subPath: b.path, subName: b.name, format: 'SRT', encoding: 'UTF-8', results: b.results,
    applied: b.applied, historyId: null, source: '原文', sourceName: '稿.txt', sourceChars: 2,
    batch: [a, { ...b }], cur: 1,
  };
}
const viaDisk = (v) => JSON.parse(JSON.stringify(v));

test('files: the current batch item as the state holds it; a history record alone without a batch', () => {
  const st = page();
  st.results[0].corrected_text = '改过';
  const files = KV_reviewFiles(st);
  assert.deepEqual(files.map((f) => f.name), ['a.srt', 'b.srt']);
  assert.equal(files[1].results, st.results);
  assert.deepEqual(KV_reviewFiles({ ...st, batch: [], cur: 0 }).map((f) => f.name), ['b.srt']);
});

test('restore brings back every file with its ticks and edits and the current file', () => {
  const st = page();
  const files = KV_reviewFiles(st);
  const base = viaDisk(KV_keptBase(st, files, 't1', '2026-12-15 22:40:05', (f) => f.name === 'b.srt'));
  // Work after the large part was written: an edit, a tick, and an earlier edit taken back.
  st.results[3].corrected_text = '第3句（手改）';
  st.applied.add(5);
  st.applied.delete(1);
  files[0].results[1].corrected_text = '临时';
  files[0].results[1].corrected_text = files[0].results[1]._orig;
  const marks = viaDisk(KV_keptMarks(KV_reviewFiles(st), 't1', '2026-12-15 22:41:30', (f) => f.name === 'b.srt'));
  const back = KV_keptRestore({ base, marks });
  assert.equal(back.cur, 1);
  assert.equal(back.time, '2026-12-15 22:41:30');
  assert.equal(back.source, '原文');
  const [a, b] = back.batch;
  assert.deepEqual([...b.applied].sort(), [2, 5]);
  assert.equal(b.results[3].corrected_text, '第3句（手改）');
  assert.equal(b.results[3]._orig, '第3句算');
  assert.equal(b.dirty, true);
  assert.equal(a.dirty, false);
  assert.deepEqual(a.results.map((r) => r.corrected_text), st.batch[0].results.map((r) => r._orig));
  assert.equal(a.subs.length, 4);
});

test('a small part from another large part (or none) gives the large part its own ticks and edits', () => {
  const st = page();
  st.results[0].corrected_text = '写入时的修改';
  const base = viaDisk(KV_keptBase(st, KV_reviewFiles(st), 't2', '2026-12-15 22:40:00'));
  const older = { token: 't1', time: 'x', files: [{ applied: [], edits: [] }, { applied: [9], edits: [[0, '旧']] }] };
  for (const marks of [older, null, { token: 't2', files: 'bad' }]) {
    const back = KV_keptRestore({ base: viaDisk(base), marks });
    assert.equal(back.batch[1].results[0].corrected_text, '写入时的修改');
    assert.deepEqual([...back.batch[1].applied].sort(), [1, 2]);
  }
});

test('a kept review that cannot be used brings nothing back', () => {
  for (const kept of [null, {}, { base: null }, { base: { files: [] } }, { base: { files: [{ subs: 'x', results: [] }] } },
    { base: { files: [null] } }]) {
    assert.equal(KV_keptRestore(kept), null, JSON.stringify(kept));
  }
  // Edits naming rows that do not exist are skipped.
  const back = KV_keptRestore({ base: { token: 't', files: [{ subs: [], results: [] }],
    marks: { files: [{ applied: [1], edits: [[7, 'x'], 'junk'] }] } } });
  assert.equal(back.batch[0].results.length, 0);
  assert.equal(back.batch[0].aligned, false);
});

test('a file of the batch that could not be read is left out; the others and their marks come back', () => {
  const file = (name, text) => ({ name, subs: [{ index: 1, text }], results: [{ index: 1, corrected_text: text, _orig: text }] });
  const kept = {
    base: { token: 't', cur: 2, time: '2026-12-15 22:40:00', files: [file('a.srt', '甲'), null, file('c.srt', '丙')] },
    marks: { token: 't', time: '2026-12-15 22:41:00', files: [{ applied: [0] }, { applied: [0] }, { applied: [], edits: [[0, '丙改']], dirty: true }] },
    unreadable: ['review-file-t-1.json.unreadable-20261215-224200'],
  };
  const back = KV_keptRestore(kept);
  assert.deepEqual(back.batch.map((f) => f.name), ['a.srt', 'c.srt']);
  assert.equal(back.cur, 1, 'the current file is still c.srt');
  assert.deepEqual([...back.batch[0].applied], [0]);
  assert.equal(back.batch[1].results[0].corrected_text, '丙改');
  assert.equal(back.batch[1].dirty, true);
  assert.equal(KV_keptUnreadable(kept), '上次保存的进度中有 1 个文件无法读取，已另存为 review-file-t-1.json.unreadable-20261215-224200');
  assert.equal(KV_keptUnreadable({ base: null, unreadable: [] }), '');
  assert.equal(KV_keptUnreadable(null), '');
});

test('the offer names the file (and how many there are) and the time to the minute', () => {
  const one = { cur: 0, time: '2026-12-15 22:41:30', batch: [{ name: '节目.srt' }] };
  assert.equal(KV_keptOffer(one), '恢复上次未完成的校对（节目.srt，2026-12-15 22:41）');
  const many = { cur: 1, time: '2026-12-15 22:41:30', batch: [{ name: 'a.srt' }, { name: 'b.srt' }, { name: 'c.srt' }] };
  assert.equal(KV_keptOffer(many), '恢复上次未完成的校对（b.srt 等 3 个文件，2026-12-15 22:41）');
});

test('the throttle saves at most once per interval however often it is poked, and flush saves at once', () => {
  let clock = 0;
  const timers = [];
  const saves = [];
  const t = KV_throttle(() => saves.push(clock), 2000, {
    minWait: 250, now: () => clock, setTimer: (fn, ms) => { timers.push({ fn, at: clock + ms }); return timers.length; },
    clearTimer: (id) => { timers[id - 1].fn = null; },
  });
  const advance = (to) => {
    for (;;) {
      const next = timers.filter((x) => x.fn && x.at <= to).sort((p, q) => p.at - q.at)[0];
      if (!next) break;
      clock = next.at;
      const fn = next.fn;
      next.fn = null;
      fn();
    }
    clock = to;
  };
  // A tick every 100 ms for 7 s.
  for (let ms = 0; ms <= 7000; ms += 100) {
    advance(ms);
    t.poke();
  }
  advance(10000);
  assert.deepEqual(saves, [250, 2250, 4250, 6250, 8250]);
  t.poke();
  assert.equal(t.pending(), true);
  t.flush();
  assert.equal(t.pending(), false);
  assert.equal(saves.at(-1), 10000);
  advance(20000);
  assert.equal(saves.length, 6);
});

test('the undo history travels with the small part and comes back for the current file only', () => {
  const st = page();
  const undo = { file: 1, done: [{ name: '编辑第 1 条', count: 1, added: [], removed: [], texts: [[0, '甲', '乙']] }], undone: [] };
  const files = KV_reviewFiles(st);
  const base = viaDisk(KV_keptBase(st, files, 't1', '2026-12-15 22:40:05', () => true));
  const marks = viaDisk(KV_keptMarks(files, 't1', '2026-12-15 22:41:30', () => true, undo));
  assert.deepEqual(KV_keptRestore({ base, marks }).undo, { done: undo.done, undone: [] });
  // The large part alone carries its own moment's history (none here).
  assert.equal(KV_keptRestore({ base, marks: null }).undo, null);
  // A history of another file than the current one is not put on the current one.
  const other = viaDisk(KV_keptMarks(files, 't1', '2026-12-15 22:41:30', () => true, { ...undo, file: 0 }));
  assert.equal(KV_keptRestore({ base, marks: other }).undo, null);
});
