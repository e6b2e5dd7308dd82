import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_byteStarts, KV_byteToIndex, KV_highlight } from '../../page/js/review/highlight.js';

const d = (diff_type, pos_sub, extra = {}) => ({
  diff_type, sub_char: '', src_char: '', pos_sub, pos_src: pos_sub, hint: '', ...extra,
});

test('byte starts count a character above U+FFFF once, with both of its units at its start', () => {
  assert.deepEqual(KV_byteStarts('a😀b'), [0, 1, 1, 5, 6]);
  assert.deepEqual(KV_byteStarts('你é'), [0, 3, 5]);
  assert.deepEqual(KV_byteStarts(''), [0]);
});

test('byte offsets map to UTF-16 positions', () => {
  const starts = KV_byteStarts('a😀b你');
  const cases = [
    { name: 'zero', off: 0, want: 0 },
    { name: 'negative', off: -3, want: 0 },
    { name: 'emoji start', off: 1, want: 1 },
    { name: 'inside the emoji goes to the next character', off: 2, want: 3 },
    { name: 'b', off: 5, want: 3 },
    { name: 'chinese', off: 6, want: 4 },
    { name: 'end', off: 9, want: 5 },
    { name: 'past the end', off: 100, want: 5 },
  ];
  for (const c of cases) assert.equal(KV_byteToIndex(starts, c.off), c.want, c.name);
});

test('emoji offsets: byte 1 marks the emoji, byte 5 marks the b', () => {
  const html = KV_highlight('a😀b', [d('replace', 1, { src_char: 'x' }), d('delete', 5)], 'subtitle');
  assert.equal(html,
    'a<span class="diff-r" title="将改为「x」">😀</span><span class="diff-d" title="字幕多字，将删除">b</span>');
});

test('same position: a later difference replaces a punctuation mark, never another mark', () => {
  const cases = [
    { name: 'punct then replace', diffs: [d('punct', 0), d('replace', 0, { src_char: 'Y' })], cls: 'diff-r' },
    { name: 'replace then punct', diffs: [d('replace', 0, { src_char: 'Y' }), d('punct', 0)], cls: 'diff-r' },
    { name: 'punct then delete', diffs: [d('punct', 0), d('delete', 0)], cls: 'diff-d' },
    { name: 'delete then replace', diffs: [d('delete', 0), d('replace', 0)], cls: 'diff-d' },
    { name: 'punct then punct keeps the second', diffs: [d('punct', 0, { hint: 'p1' }), d('punct', 0, { hint: 'p2' })], cls: 'diff-p', hint: 'p2' },
  ];
  for (const c of cases) {
    const html = KV_highlight('X。', c.diffs, 'subtitle');
    assert.equal((html.match(/class="diff-[rdip]"/g) || []).length, 1, c.name);
    assert.ok(html.startsWith(`<span class="${c.cls}"`), `${c.name}: ${html}`);
    if (c.hint) assert.ok(html.includes(`<span class="diff-hint">${c.hint}</span>`), c.name);
  }
});

test('an insert is shown in front of the character at its position, and after the last character at the end', () => {
  const mid = KV_highlight('你好', [d('insert', 3, { src_char: '们' })], 'subtitle');
  assert.equal(mid, '你<span class="diff-i" title="漏字，按原文补入">+们</span>好');
  const end = KV_highlight('你好', [d('insert', 6, { src_char: '吗' })], 'subtitle');
  assert.equal(end, '你好<span class="diff-i" title="漏字，按原文补入">+吗</span>');
  const endPunct = KV_highlight('你好', [d('punct', 6, { src_char: '。' })], 'subtitle');
  assert.equal(endPunct, '你好<span class="diff-p" title="标点差异">+。</span>');
});

test('the source kind reads pos_src and the subtitle kind pos_sub', () => {
  const diff = { diff_type: 'replace', sub_char: 'a', src_char: 'b', pos_sub: 0, pos_src: 1, hint: '疑似同音' };
  assert.ok(KV_highlight('xy', [diff], 'source').startsWith('x<span class="diff-r"'));
  assert.equal(KV_highlight('xy', [diff], 'subtitle'),
    '<span class="diff-r" title="将改为「b」">x</span><span class="diff-hint">疑似同音</span>y');
});

test('markup in texts, characters and hints is escaped', () => {
  const evil = '<img src=x onerror=alert(1)>"\'</textarea>{{x}}';
  const html = KV_highlight(evil, [d('replace', 0, { src_char: '"><script>', hint: '<b>' })], 'subtitle');
  assert.ok(!/<img|<script|<b>|<\/textarea>/.test(html), html);
  assert.ok(html.includes('title="将改为「&quot;&gt;&lt;script&gt;」"'));
  assert.ok(html.includes('&lt;/textarea&gt;{{x}}'));
  assert.ok(html.includes('&quot;&#39;'));
});

// Expected markup pieces.
const ins = (x) => `<span class="diff-i" title="漏字，按原文补入">${x}</span>`;
const del = (x) => `<span class="diff-d" title="字幕多字，将删除">${x}</span>`;
const rep = (x, to) => `<span class="diff-r" title="将改为「${to}」">${x}</span>`;
const was = (x, from) => `<span class="diff-r" title="字幕为「${from}」">${x}</span>`;
const gap = (x) => `<span class="diff-gap" title="字幕多字，将删除">−${x}</span>`;
const D = (diff_type, sub_char, src_char, pos_sub, pos_src) => ({ diff_type, sub_char, src_char, pos_sub, pos_src, hint: '' });

test('every difference is drawn once, where it is, in both cells', () => {
  const cases = [
    { name: 'a missing comma right before a wrong character hides neither',
      sub: 'A吗', src: 'A，吧', diffs: [D('insert', '', '，', 1, 1), D('replace', '吗', '吧', 1, 4)],
      wantSub: `A${ins('+，')}${rep('吗', '吧')}`, wantSrc: `A${ins('，')}${was('吧', '吗')}` },
    { name: 'several missing characters in a row make one marker; the source shows each once',
      sub: '你好', src: '你们都好', diffs: [D('insert', '', '们', 3, 3), D('insert', '', '都', 3, 6)],
      wantSub: `你${ins('+们都')}好`, wantSrc: `你${ins('们')}${ins('都')}好` },
    { name: 'a missing comma after an emoji',
      sub: '😀好', src: '😀，好', diffs: [D('insert', '', '，', 4, 4)],
      wantSub: `😀${ins('+，')}好`, wantSrc: `😀${ins('，')}好` },
    { name: 'a wrong emoji is one character in both cells',
      sub: 'a😀b', src: 'a😁b', diffs: [D('replace', '😀', '😁', 1, 1)],
      wantSub: `a${rep('😀', '😁')}b`, wantSrc: `a${was('😁', '😀')}b` },
    { name: 'extra characters at both ends: struck in the subtitle, thin markers in the source',
      sub: '嗯你好啊', src: '你好', diffs: [D('delete', '嗯', '', 0, 0), D('delete', '啊', '', 9, 6)],
      wantSub: `${del('嗯')}你好${del('啊')}`, wantSrc: `${gap('嗯')}你好${gap('啊')}` },
    { name: 'missing characters at the end of the subtitle stand after its last character',
      sub: '你好', src: '你好吗？', diffs: [D('insert', '', '吗', 6, 6), D('insert', '', '？', 6, 9)],
      wantSub: `你好${ins('+吗？')}`, wantSrc: `你好${ins('吗')}${ins('？')}` },
    { name: 'an extra character in the middle does not strike the next source character',
      sub: '我们的去', src: '我们去', diffs: [D('delete', '的', '', 6, 6)],
      wantSub: `我们${del('的')}去`, wantSrc: `我们${gap('的')}去` },
  ];
  for (const c of cases) {
    assert.equal(KV_highlight(c.sub, c.diffs, 'subtitle'), c.wantSub, `${c.name} (subtitle)`);
    assert.equal(KV_highlight(c.src, c.diffs, 'source'), c.wantSrc, `${c.name} (source)`);
  }
});
