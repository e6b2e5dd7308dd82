// Sorting dropped files into subtitles and the script.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_kindByName, KV_looksLikeScript, KV_routeNotice } from '../../page/js/workflow/fileroute.js';

const lines = (texts, timed = false) => texts.map((text, i) => ({ index: i + 1, start_ms: timed ? i * 1000 : 0, end_ms: timed ? i * 1000 + 900 : 0, text }));
const PARAGRAPH = '这是一段很长的原文段落，讲述了节目开头主持人介绍嘉宾的全部内容，以及他们随后就这个话题展开的讨论。';

test('the name settles documents and subtitle formats; plain texts wait for their content', () => {
  const cases = [
    ['/in/稿子.docx', 'source'], ['/in/稿子.MD', 'source'], ['C:\\in\\notes.markdown', 'source'],
    ['/in/a.srt', 'subtitle'], ['/in/a.ASS', 'subtitle'], ['/in/a.ssa', 'subtitle'], ['/in/a.vtt', 'subtitle'],
    ['/in/a.txt', null], ['/in/noext', null], ['/in/.srt', null],
  ];
  for (const [path, want] of cases) assert.equal(KV_kindByName(path), want, path);
});

test('a plain text is a script when it has no timing lines and long paragraphs', () => {
  const cases = [
    { name: 'paragraphs without timing', parsed: { format: 'TXT(纯文本)', subtitles: lines([PARAGRAPH, PARAGRAPH]) }, want: true },
    { name: 'one very long paragraph among short lines', parsed: { format: 'TXT(纯文本)', subtitles: lines(['标题', PARAGRAPH + PARAGRAPH, '完']) }, want: true },
    { name: 'short lines without timing (subtitle text)', parsed: { format: 'TXT(纯文本)', subtitles: lines(['大家好', '欢迎收看本期节目', '我们开始吧']) }, want: false },
    { name: 'long lines with timing', parsed: { format: 'TXT(带时间戳)', subtitles: lines([PARAGRAPH, PARAGRAPH], true) }, want: false },
    { name: 'an SRT', parsed: { format: 'SRT', subtitles: lines([PARAGRAPH], true) }, want: false },
    { name: 'nothing read', parsed: { format: 'TXT(纯文本)', subtitles: [] }, want: false },
  ];
  for (const c of cases) assert.equal(KV_looksLikeScript(c.parsed), c.want, c.name);
});

test('the notice names where each file went, and says nothing for a plain import', () => {
  assert.equal(KV_routeNotice({ subtitles: ['a.srt', 'b.srt'], source: '稿.docx' }), '已按内容分开导入 · 字幕：a.srt、b.srt；原文：稿.docx');
  assert.equal(KV_routeNotice({ subtitles: ['a.srt'], source: '稿.docx', unused: ['稿2.md'] }), '已按内容分开导入 · 字幕：a.srt；原文：稿.docx；未使用：稿2.md');
  assert.equal(KV_routeNotice({ subtitles: ['a.srt', 'b.srt'] }), '');
  assert.equal(KV_routeNotice({ source: '稿.docx' }), '');
});
