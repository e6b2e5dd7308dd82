// The state record and the write-back of the current batch file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { state, KV_batchSaveCur, KV_resetState } from '../../page/js/workflow/state.js';

test('the state starts empty on step 1 with the general preset', () => {
  assert.equal(state.step, 1);
  assert.deepEqual(state.subs, []);
  assert.equal(state.subPath, null);
  assert.equal(state.sourceChars, 0);
  assert.ok(state.applied instanceof Set);
  assert.equal(state.running, false);
  assert.equal(state.preset, '通用');
});

test('KV_batchSaveCur writes the current file back into its batch item, sharing the objects', () => {
  const item = { path: '/a.srt', name: 'a.srt', format: 'SRT', encoding: 'UTF-8', warning: '', subs: [], results: [], applied: new Set(), aligned: false };
  const other = { ...item, path: '/b.srt', name: 'b.srt' };
  state.batch = [other, item];
  state.cur = 1;
  state.subs = [{ index: 1, start_ms: 0, end_ms: 1, text: 'x' }];
  state.results = [{ index: 1, matched: true }];
  state.applied = new Set([1]);
  state.format = 'VTT';
  state.subName = '记录.vtt';
  state.encoding = 'GBK/GB18030';
  KV_batchSaveCur();
  assert.equal(item.subs, state.subs);
  assert.equal(item.results, state.results);
  assert.equal(item.applied, state.applied);
  assert.equal(item.format, 'VTT');
  assert.equal(item.name, '记录.vtt');
  assert.equal(item.encoding, 'GBK/GB18030');
  assert.equal(other.name, 'b.srt');
  // No current item (a history record loaded into an empty batch): nothing to write.
  state.batch = [];
  assert.doesNotThrow(() => KV_batchSaveCur());
});

test('KV_resetState gives every field its starting value again, keeping the preset and the running flag', () => {
  const item = { path: '/a.srt', name: 'a.srt', subs: [{ index: 1 }], results: [], applied: new Set([1]) };
  Object.assign(state, {
    step: 4, subs: [{ index: 1 }], subPath: '/a.srt', subName: 'a.srt', format: 'ASS', encoding: 'UTF-8', source: '原文',
    sourceName: 'b.txt', sourceChars: 2, results: [{ index: 1 }], batch: [item], cur: 0, preset: '法律', running: true,
  });
  const oldApplied = state.applied;
  oldApplied.add(1);
  KV_resetState();
  assert.equal(state.preset, '法律');
  assert.equal(state.running, true);
  assert.deepEqual({ ...state, applied: [...state.applied] }, {
    step: 1, subs: [], subPath: null, subName: '', format: '', encoding: undefined, source: '', sourceName: '',
    sourceChars: 0, results: [], applied: [], historyId: null, running: true, batch: [], cur: 0, preset: '法律',
  });
  // Fresh containers: the old run's set and lists are not reused (the batch item keeps its own).
  assert.notEqual(state.applied, oldApplied);
  assert.deepEqual([...item.applied], [1]);
  state.preset = '通用';
  state.running = false;
});
