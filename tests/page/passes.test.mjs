import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_normText, KV_highPrecisionPass, KV_wordPass, KV_byteOffsetOf, KV_PRESETS } from '../../page/js/review/passes.js';

const sub = (text, index = 1) => ({ index, start_ms: 0, end_ms: 1000, text });
const res = (o) => ({ index: 1, matched: true, confidence: 0.9, source_text: '', corrected_text: '', diffs: [], note: '', ...o });

test('normalisation folds homophones to their representative and drops white space and punctuation', () => {
  const cases = [
    { name: 'punctuation runs and 再', input: '他，。再', want: '他在' },
    { name: 'characters in two groups keep the later group', input: '做作像其任力子', want: '作作向期认力自' },
    { name: 'single-group characters fold to the first of their group', input: '象紫她', want: '像子他' },
    { name: 'Unicode white space incl. ideographic, NEL and NBSP', input: 'a\u3000b\u0085c\u00a0d\n\te', want: 'abcde' },
    { name: 'U+FEFF is not white space', input: 'a\ufeffb', want: 'a\ufeffb' },
    { name: 'ASCII and CJK marks', input: '“A”,B.(C)[D]{E}<F>《G》·～—…\'', want: 'ABCDEFG' },
    { name: 'characters outside the tables stay', input: '猫😀Z', want: '猫😀Z' },
  ];
  for (const c of cases) assert.equal(KV_normText(c.input), c.want, c.name);
});

test('byte offset of a UTF-16 position', () => {
  assert.equal(KV_byteOffsetOf('a😀b', 0), 0);
  assert.equal(KV_byteOffsetOf('a😀b', 1), 1);
  assert.equal(KV_byteOffsetOf('a😀b', 3), 5);
  assert.equal(KV_byteOffsetOf('你好', 1), 3);
  assert.equal(KV_byteOffsetOf('é', 5), 2);
});

test('high-precision pass matches an unmatched line after homophone folding', () => {
  const results = [res({ matched: false, confidence: 0, note: 'x' }), res({ index: 2, corrected_text: 'keep' })];
  const n = KV_highPrecisionPass(results, [sub('她再家。'), sub('别的', 2)], '昨天他在家里。');
  assert.equal(n, 1);
  assert.deepEqual(results[0], {
    index: 1, matched: true, confidence: 0.75, source_text: '他在家', corrected_text: '他在家', diffs: [],
    note: '高精度模式补充匹配（同音 / 格式归一化后命中原文）',
  });
  assert.equal(results[1].corrected_text, 'keep');
});

test('high-precision pass leaves lines alone when nothing can be found', () => {
  const cases = [
    { name: 'empty source', subs: ['她再家'], source: '' },
    { name: 'source of punctuation only', subs: ['她再家'], source: '，。 \n' },
    { name: 'subtitle of punctuation only', subs: ['。。'], source: '他在家' },
    { name: 'not in source', subs: ['外面'], source: '他在家' },
    { name: 'no subtitle at that position', subs: [], source: '他在家' },
  ];
  for (const c of cases) {
    const results = [res({ matched: false, confidence: 0.1 })];
    assert.equal(KV_highPrecisionPass(results, c.subs.map((t) => sub(t)), c.source), 0, c.name);
    assert.equal(results[0].matched, false, c.name);
  }
});

test('word pass with a preset adds a replace difference and corrects the text', () => {
  const r = res({ source_text: '我们用云计算，云计算', corrected_text: '我们用云计蒜，云计蒜', diffs: [{ diff_type: 'punct' }] });
  assert.equal(KV_wordPass([r], [sub('我们用云计蒜，云计蒜')], '科技', []), 1);
  assert.equal(r.corrected_text, '我们用云计算，云计蒜', 'only the first occurrence');
  assert.deepEqual(r.diffs[1], {
    diff_type: 'replace', sub_char: '', src_char: '云计算', pos_sub: 9, pos_src: 9, hint: '预设易错词',
  });
});

test('word pass needs the right word in the source and a matched line', () => {
  const noSource = res({ source_text: '我们用云计', corrected_text: '我们用云计蒜' });
  const unmatched = res({ matched: false, source_text: '云计算', corrected_text: '云计蒜' });
  assert.equal(KV_wordPass([noSource, unmatched], [sub('我们用云计蒜'), sub('云计蒜')], '科技', []), 0);
  assert.equal(noSource.diffs.length, 0);
  assert.equal(noSource.corrected_text, '我们用云计蒜');
  assert.equal(unmatched.diffs.length, 0);
});

test('word pass: dictionary pairs come after the preset, are tagged, and their text is spliced literally', () => {
  const r = res({ source_text: '大数据 $& A', corrected_text: '已改写' });
  const dict = [['怪', '$&'], ['', 'x'], ['大数剧', '']];
  assert.equal(KV_wordPass([r], [sub('大数剧 怪')], '科技', dict), 1);
  assert.deepEqual(r.diffs.map((x) => [x.src_char, x.hint, x.pos_sub, x.pos_src]),
    [['大数据', '预设易错词', 0, 0], ['$&', '自定义易错词', 10, 10]]);
  assert.equal(r.corrected_text, '已改写', 'difference appended even when the corrected text lacks the word');
  const r2 = res({ source_text: 'b$&c', corrected_text: 'a怪' });
  KV_wordPass([r2], [sub('a怪')], '通用', [['怪', '$&']]);
  assert.equal(r2.corrected_text, 'a$&');
});

test('an unknown preset behaves as 通用 and an empty list does nothing', () => {
  const r = res({ source_text: '云计算', corrected_text: '云计蒜' });
  assert.equal(KV_wordPass([r], [sub('云计蒜')], '不存在', []), 0);
  assert.equal(KV_wordPass([r], [sub('云计蒜')], '通用', []), 0);
  assert.deepEqual(Object.keys(KV_PRESETS), ['通用', '科技', '法律', '医疗']);
});
