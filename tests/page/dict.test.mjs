import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_parseDict, KV_dictText, KV_dictBackupText, KV_dictBackupName, KV_learnPair, KV_learnPairs,
  KV_mergeLearned, KV_filterRestore,
} from '../../page/js/dictionary/dictcore.js';

test('learning cuts the common beginning and end and keeps short stretches only', () => {
  const cases = [
    { name: 'one character', before: '我们去云计蒜中心', after: '我们去云计算中心', want: ['蒜', '算'] },
    { name: 'word of four', before: '这是人工智恼啊', after: '这是深度学习啊', want: ['人工智恼', '深度学习'] },
    { name: 'longer than four', before: '甲乙丙丁戊己', after: '子丑寅卯辰巳', want: null },
    { name: 'two separate corrections make one long stretch', before: '一二三四五六七', after: '壹二三四五六柒', want: null },
    { name: 'pure insertion', before: '你好', after: '你们好', want: null },
    { name: 'pure deletion', before: '你们好', after: '你好', want: null },
    { name: 'equal', before: '同', after: '同', want: null },
    { name: 'empty after', before: '有', after: '', want: null },
    { name: 'repeated characters do not overlap the common beginning', before: 'aab', after: 'ab', want: null },
  ];
  for (const c of cases) assert.deepEqual(KV_learnPair(c.before, c.after), c.want, c.name);
});

test('learning reads applied results only and collects each pair once', () => {
  const subs = ['去云计蒜', '用云计蒜', '不改蒜', '跳过'].map((text, i) => ({ index: i + 1, text }));
  const results = ['去云计算', '用云计算', '不改算', '跳了'].map((t, i) => ({ index: i + 1, matched: true, corrected_text: t }));
  assert.deepEqual(KV_learnPairs(results, subs, new Set([0, 1, 2])), [['蒜', '算']]);
  assert.deepEqual(KV_learnPairs(results, subs, new Set([3])), [['过', '了']]);
  assert.deepEqual(KV_learnPairs(results, subs, new Set()), []);
});

test('learnt pairs go to the front unless the dictionary already holds them', () => {
  const dict = [['甲', '乙']];
  assert.deepEqual(KV_mergeLearned(dict, [['蒜', '算'], ['甲', '乙'], ['丙', '丁']]), [['丙', '丁'], ['蒜', '算'], ['甲', '乙']]);
  assert.deepEqual(dict, [['甲', '乙']], 'input untouched');
});

test('stored text keeps the newest 500 entries; unreadable text is an empty dictionary', () => {
  const dict = Array.from({ length: 501 }, (_, i) => [`w${i}`, `r${i}`]);
  const kept = JSON.parse(KV_dictText(dict));
  assert.equal(kept.length, 500);
  assert.deepEqual(kept[499], ['w499', 'r499']);
  assert.deepEqual(KV_parseDict(null), []);
  assert.deepEqual(KV_parseDict('{not json'), []);
  assert.deepEqual(KV_parseDict('{"a":1}'), []);
  assert.deepEqual(KV_parseDict('[["a","b"]]'), [['a', 'b']]);
});

test('backup text is indented by two spaces and named by the UTC date', () => {
  assert.equal(KV_dictBackupText([['错', '对']]), '[\n  [\n    "错",\n    "对"\n  ]\n]');
  assert.equal(KV_dictBackupName(new Date(Date.UTC(2026, 0, 5, 23, 30))), '易错词库备份_2026-01-05.json');
});

test('restore keeps pairs of two non-empty texts and refuses anything but a list', () => {
  const kept = KV_filterRestore([['a', 'b'], ['a'], ['a', 'b', 'c'], ['', 'b'], ['a', null], [0, 'b'], [false, 'x'],
    'ab', { 0: 'a', 1: 'b' }, [1, 2], ['<img src=x onerror=alert(1)>', '{{x}}']]);
  assert.deepEqual(kept, [['a', 'b'], ['<img src=x onerror=alert(1)>', '{{x}}']]);
  assert.deepEqual(KV_filterRestore([[null, null]]), []);
  for (const bad of [{}, 'x', null, 3]) assert.throws(() => KV_filterRestore(bad), /备份文件格式不正确/);
});
