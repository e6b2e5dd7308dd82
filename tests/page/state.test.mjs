// The state record and the write-back of the current batch file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { state, KV_batchSaveCur } from '../../page/js/state.js';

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
