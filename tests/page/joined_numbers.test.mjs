// Two subtitle files joined (numbers 1, 2, 1, 2): the applied set keys by list position, so ticking the
// first cue 1 never ticks, exports or reports the third cue, which carries the same number.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_defaultApplied } from '../../page/js/review/results.js';
import { KV_appliedArgs } from '../../page/js/export/exportdata.js';
import { KV_buildHistoryRecord, KV_historyState } from '../../page/js/history/histdata.js';
import { KV_filterRows, KV_emptyFilter } from '../../page/js/review/find.js';
import { KV_learnPairs } from '../../page/js/dictionary/dictcore.js';

const diff = { diff_type: 'replace', sub_char: '蒜', src_char: '算', pos_sub: 0, pos_src: 0, hint: '' };

function joined() {
  const texts = ['云计蒜一', '云计蒜二', '云计蒜三', '云计蒜四'];
  const subs = texts.map((text, k) => ({ index: (k % 2) + 1, start_ms: k * 1000, end_ms: k * 1000 + 900, text }));
  const results = texts.map((text, k) => ({
    index: (k % 2) + 1, matched: true, confidence: k === 0 ? 0.95 : 0.6, source_text: text.replace('蒜', '算'),
    corrected_text: text.replace('蒜', '算'), diffs: [diff], note: '',
  }));
  return { subs, results };
}

test('the default set ticks the confident first cue 1 alone', () => {
  const { results } = joined();
  assert.deepEqual([...KV_defaultApplied(results)], [0]);
});

test('the native commands get the positions, and the numbers they carry', () => {
  const { results } = joined();
  assert.deepEqual(KV_appliedArgs(results, new Set([2, 0])), { appliedPositions: [0, 2], appliedIndices: [1, 1] });
  assert.deepEqual(KV_appliedArgs(results, new Set([0])), { appliedPositions: [0], appliedIndices: [1] });
  // a position the list no longer has is left out
  assert.deepEqual(KV_appliedArgs(results, new Set([7])), { appliedPositions: [], appliedIndices: [] });
});

test('filters, learning and the history keep ticks per cue', () => {
  const { subs, results } = joined();
  const applied = new Set([0]);
  assert.deepEqual(KV_filterRows(results, subs, applied, { ...KV_emptyFilter(), ticked: 'on' }), [0]);
  assert.deepEqual(KV_learnPairs(results, subs, applied), [['蒜', '算']]);
  const rec = KV_buildHistoryRecord({ subs, results, applied }, 'id', 't');
  assert.deepEqual(rec.results.map((r) => r.corrected_text), ['云计算一', '云计蒜二', '云计蒜三', '云计蒜四']);
  assert.deepEqual([...KV_historyState(structuredClone(rec)).applied], [0]);
});
