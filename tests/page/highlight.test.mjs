import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_byteStarts, KV_byteToIndex, KV_highlight } from '../../page/js/highlight.js';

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
