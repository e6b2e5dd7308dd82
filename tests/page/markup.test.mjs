// Markup in the list's subtitle cell: drawn as small marks with the whole tag as tooltip, differences
// still placed on the right characters, and the tag's own characters never shown as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_highlight, KV_markupHtml, KV_markupRanges, KV_markupLabel } from '../../page/js/review/highlight.js';

const marks = (html) => [...html.matchAll(/<span class="mk" title="([^"]*)">([^<]*)<\/span>/g)].map((m) => [m[1], m[2]]);
const text = (html) => html.replace(/<span class="mk"[^>]*>[^<]*<\/span>/g, '').replace(/<[^>]+>/g, '');

test('each kind of markup becomes one mark with its tag as tooltip', () => {
  const cases = [
    { name: 'ASS italic', input: '{\\i1}你好{\\i0}', marks: [['{\\i1}', 'i1'], ['{\\i0}', 'i0']], rest: '你好' },
    { name: 'ASS position and line break', input: '{\\an8}上面\\N下面', marks: [['{\\an8}', 'an8'], ['\\N', '↵']], rest: '上面下面' },
    { name: 'HTML-like tags', input: '<font color="red">红</font>', marks: [['&lt;font color=&quot;red&quot;&gt;', 'font'], ['&lt;/font&gt;', '/font']], rest: '红' },
    { name: 'two overrides in one block', input: '{\\b1\\i1}粗', marks: [['{\\b1\\i1}', 'b1 i1']], rest: '粗' },
    // Not markup: a brace without a backslash and a lone less-than sign stay text.
    { name: 'plain braces and signs', input: '{注}1<2', marks: [], rest: '{注}1&lt;2' },
  ];
  for (const c of cases) {
    const html = KV_markupHtml(c.input);
    assert.deepEqual(marks(html), c.marks, c.name);
    assert.equal(text(html), c.rest, c.name);
  }
});

test('a difference after markup still marks its own character', () => {
  // "{\an8}" is 6 bytes and "今天天" 9: the misheard "器" starts at byte 15.
  const d = { diff_type: 'replace', sub_char: '器', src_char: '气', pos_sub: 15, pos_src: 9, hint: '' };
  const html = KV_highlight('{\\an8}今天天器很好', [d], 'subtitle', { marks: true });
  assert.match(html, /^<span class="mk" title="\{\\an8\}">an8<\/span>今天天<span class="diff-r"[^>]*>器<\/span>很好$/);
  // Without marks (the source cell, the reports) the text stays as it is.
  assert.match(KV_highlight('{\\an8}今天天器很好', [d], 'subtitle'), /^\{\\an8\}今天天<span class="diff-r"/);
});

test('a tag is escaped in its tooltip and label; long labels are cut', () => {
  const evil = '<img src=x onerror=alert(1)>';
  const html = KV_markupHtml(`a${evil}b`);
  assert.doesNotMatch(html, /<img/);
  assert.deepEqual(KV_markupRanges(`a${evil}b`).map(([s, e]) => [s, e]), [[1, 1 + evil.length]]);
  assert.equal(KV_markupLabel('{\\fnMicrosoft YaHei}'), 'fnMicro…');
});
