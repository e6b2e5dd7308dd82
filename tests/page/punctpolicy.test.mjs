// The subtitle punctuation policy over the engine's answer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_applyPunctPolicy, KV_applyDiffs, KV_fixDisplayLines, KV_punctToSpace, KV_punctPolicyOf, KV_isPunctDiff,
} from '../../page/js/review/punctpolicy.js';

const D = (diff_type, sub_char, src_char, pos_sub, pos_src = pos_sub) => ({ diff_type, sub_char, src_char, pos_sub, pos_src, hint: '' });

// One engine answer per row: the subtitle had no punctuation, one wrong character and its own space.
const ENGINE = [
  { name: 'a missing comma and a wrong character',
    sub: '今天天器很好 我们去公园', corrected: '今天天气很好，我们去公园。',
    diffs: [D('replace', '器', '气', 9), D('insert', '', '，', 18), D('insert', '', '。', 34)] },
  { name: 'punctuation only', sub: '你好 世界', corrected: '你好，世界！',
    diffs: [D('insert', '', '，', 7), D('insert', '', '！', 13)] },
  { name: 'an italic tag kept around a corrected character', sub: '<i>我门走吧</i>', corrected: '<i>我们走吧。</i>',
    diffs: [D('replace', '门', '们', 6), D('insert', '', '。', 19)] },
  { name: 'a word matched against a full stop', sub: '讲讲历史啊', corrected: '讲讲历史。',
    diffs: [D('replace', '啊', '。', 12)] },
  { name: 'a line that would end on an opening quote', sub: '他说\n快跑吧', corrected: '他说：“\n快跑吧”',
    diffs: [D('insert', '', '：', 6), D('insert', '', '“', 6), D('insert', '', '”', 16)] },
];

function run(policy) {
  const subs = ENGINE.map((c, i) => ({ index: i + 1, start_ms: 0, end_ms: 1, text: c.sub }));
  const results = ENGINE.map((c, i) => ({ index: i + 1, matched: true, confidence: 0.9, source_text: '',
    corrected_text: c.corrected, diffs: structuredClone(c.diffs), note: '' }));
  KV_applyPunctPolicy(results, subs, policy);
  return results.map((r) => ({ text: r.corrected_text, diffs: r.diffs.map((d) => d.diff_type + (d.src_char || d.sub_char)) }));
}

test('保留字幕原样: characters corrected, the subtitle\'s own punctuation, spaces and tags kept, punctuation not listed', () => {
  assert.deepEqual(run('keep'), [
    { text: '今天天气很好 我们去公园', diffs: ['replace气'] },
    { text: '你好 世界', diffs: [] },
    { text: '<i>我们走吧</i>', diffs: ['replace们'] },
    { text: '讲讲历史', diffs: ['delete啊'] },
    { text: '他说\n快跑吧', diffs: [] },
  ]);
});

test('按原文补全: the engine\'s texts and differences, only display lines mended', () => {
  assert.deepEqual(run('source'), [
    { text: '今天天气很好，我们去公园。', diffs: ['replace气', 'insert，', 'insert。'] },
    { text: '你好，世界！', diffs: ['insert，', 'insert！'] },
    { text: '<i>我们走吧。</i>', diffs: ['replace们', 'insert。'] },
    { text: '讲讲历史。', diffs: ['replace。'] },
    { text: '他说：\n“快跑吧”', diffs: ['insert：', 'insert“', 'insert”'] },
  ]);
});

test('标点转空格: clause punctuation becomes one space, none at line ends; quotes stay', () => {
  assert.deepEqual(run('space'), [
    { text: '今天天气很好 我们去公园', diffs: ['replace气'] },
    { text: '你好 世界', diffs: [] },
    { text: '<i>我们走吧</i>', diffs: ['replace们'] },
    { text: '讲讲历史', diffs: ['delete啊'] },
    { text: '他说\n“快跑吧”', diffs: [] },
  ]);
});

test('unknown or missing stored policies fall back to keeping the subtitle as it is', () => {
  for (const [stored, want] of [[null, 'keep'], ['', 'keep'], ['bogus', 'keep'], ['source', 'source'], ['space', 'space']]) {
    assert.equal(KV_punctPolicyOf(stored), want, String(stored));
  }
});

test('display lines: no line ends on an opener or a dash, no line of punctuation only', () => {
  const cases = [
    { name: 'opening quote moves down', text: '他说“\n走吧”', want: '他说\n“走吧”' },
    { name: 'dash moves down', text: '这是——\n我的家', want: '这是\n——我的家' },
    { name: 'a line of a lone quote joins the next', text: '他说\n“\n走吧”', want: '他说\n“走吧”' },
    { name: 'a line of closing marks joins the previous', text: '走吧\n。”', want: '走吧。”' },
    { name: 'a colon at the start of a line moves up', text: '他说\n：“快跑吧！”', want: '他说：\n“快跑吧！”' },
    { name: 'one line stays', text: '“', want: '“' },
    { name: 'an ordinary two-line text stays', text: '第一行，\n第二行。', want: '第一行，\n第二行。' },
  ];
  for (const c of cases) assert.equal(KV_fixDisplayLines(c.text), c.want, c.name);
});

test('applying differences: inserts in front of their character, at the end before closing markup; emoji counted by bytes', () => {
  const cases = [
    { name: 'insert before a replace', text: 'A吗', diffs: [D('insert', '', '，', 1), D('replace', '吗', '吧', 1)], want: 'A，吧' },
    { name: 'several inserts in a row', text: '你好', diffs: [D('insert', '', '们', 3), D('insert', '', '都', 3)], want: '你们都好' },
    { name: 'after an emoji', text: '😀好', diffs: [D('replace', '好', '坏', 4)], want: '😀坏' },
    { name: 'deletes at both ends', text: '嗯你好啊', diffs: [D('delete', '嗯', '', 0), D('delete', '啊', '', 9)], want: '你好' },
    { name: 'end insert inside a closing tag', text: '<i>你好</i>', diffs: [D('insert', '', '吗', 13)], want: '<i>你好吗</i>' },
  ];
  for (const c of cases) assert.equal(KV_applyDiffs(c.text, c.diffs), c.want, c.name);
});

test('punctuation-only differences', () => {
  const cases = [
    [D('punct', '，', ',', 0), true], [D('insert', '', '，', 0), true], [D('delete', ' ', '', 0), true],
    [D('replace', '。', '！', 0), true], [D('replace', '器', '气', 0), false], [D('insert', '', '们', 0), false],
  ];
  for (const [d, want] of cases) assert.equal(KV_isPunctDiff(d), want, JSON.stringify(d));
  assert.equal(KV_punctToSpace('你好，世界……再见。\n好的！'), '你好 世界 再见\n好的');
  assert.equal(KV_punctToSpace('他说：“快跑吧！”'), '他说“快跑吧”');
});
