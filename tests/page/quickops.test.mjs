import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_chipOf, KV_bulkApply, KV_quickText, KV_runQuickOp } from '../../page/js/review/quickops.js';
import { KV_isDefaultApplied, KV_defaultApplied } from '../../page/js/review/results.js';

const one = [{ diff_type: 'replace' }];
const res = (index, o) => ({ index, matched: true, confidence: 0.9, source_text: '', corrected_text: '', diffs: [], note: '', ...o });

test('default applied rule and confidence chips at their edges', () => {
  assert.equal(KV_isDefaultApplied(res(1, { confidence: 0.8, diffs: one })), true);
  assert.equal(KV_isDefaultApplied(res(1, { confidence: 0.8 })), false);
  assert.equal(KV_isDefaultApplied(res(1, { confidence: 0.799, diffs: one })), false);
  assert.equal(KV_isDefaultApplied(res(1, { matched: false, confidence: 1, diffs: one })), false);
  const chip = (o) => KV_chipOf(res(1, o)).text;
  assert.equal(chip({ confidence: 0.8 }), '高置信');
  assert.equal(chip({ confidence: 0.55 }), '中置信');
  assert.equal(chip({ confidence: 0.549 }), '低置信');
  assert.equal(chip({ matched: false, confidence: 0.99 }), '未匹配');
});

test('bulk actions: ignore all then apply high gives the default set again', () => {
  const results = [
    res(1, { diffs: one }), res(2, { confidence: 0.6, diffs: one }), res(3), res(4, { matched: false, diffs: one }),
  ];
  const def = KV_defaultApplied(results);
  assert.deepEqual([...def], [0]);
  const applied = new Set([0, 1, 2]);
  KV_bulkApply('none', results, applied);
  assert.equal(applied.size, 0);
  KV_bulkApply('high', results, applied);
  assert.deepEqual([...applied], [...def]);
  KV_bulkApply('all', results, applied);
  assert.deepEqual([...applied].sort(), [0, 1]);
});

test('quick text operations', () => {
  const cases = [
    { op: 'punct', input: '  你好，世界！  (a)  b\n', want: '你好世界 a b' },
    { op: 'punct', input: '“引号”‘单’〈书〉～—·…{}<>"\'', want: '引号单书' },
    { op: 'punct', input: '保留＊＋．「」', want: '保留＊＋．「」' },
    { op: 'space', input: ' a \t\u3000 b \n  c  d \n', want: 'a b\nc d' },
    { op: 'space', input: '\u3000前\u3000', want: '前' },
    { op: 'half', input: 'ＡＢｚ０９\u3000，！［', want: 'ABz09 ，！［' },
    { op: 'reset', input: 'edited', orig: 'run', want: 'run' },
    { op: 'reset', input: 'edited', orig: undefined, want: 'edited' },
  ];
  for (const c of cases) assert.equal(KV_quickText(c.op, c.input, c.orig), c.want, `${c.op}: ${c.input}`);
});

test('quick operations tick matched rows and report what they did', () => {
  const results = [res(1, { corrected_text: '无标点', _orig: '无标点' }), res(2, { corrected_text: '也无', _orig: '也无' }),
    res(3, { matched: false, corrected_text: '未，匹配' })];
  const applied = new Set();
  assert.equal(KV_runQuickOp('punct', results, applied), '已勾选应用全部已匹配条目（修正后文本未变化）');
  assert.deepEqual([...applied], [0, 1]);
  assert.equal(results[2].corrected_text, '未，匹配');

  const none = new Set();
  assert.equal(KV_runQuickOp('reset', results, none), '没有需要还原的内容');
  assert.equal(none.size, 0);

  results[1].corrected_text = '改过，了';
  const afterEdit = new Set();
  assert.equal(KV_runQuickOp('reset', results, afterEdit), '已处理 1 条字幕，并已自动勾选应用');
  assert.deepEqual([...afterEdit], [1]);
  assert.equal(results[1].corrected_text, '也无');

  results[0].corrected_text = '有，标点。';
  assert.equal(KV_runQuickOp('punct', results, new Set()), '已处理 1 条字幕，并已自动勾选应用');
  assert.equal(results[0].corrected_text, '有标点');
});
