// What the window says it works on, and the judgement whether a subtitle file and a script belong
// together: the notice at the end of a check and step 2's line after a new subtitle import.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_workNames, KV_workTitle, KV_scriptShare, KV_scriptFitNotice, KV_pairNotice, KV_textChars,
} from '../../page/js/workflow/worknames.js';

const item = (name) => ({ name });

test('the names and the title: the subtitle file with its place in a batch, and the script', () => {
  const cases = [
    { st: { subName: '', source: '', batch: [], cur: 0 }, names: { subtitle: '', script: '' }, title: '砚川·校对字幕' },
    { st: { subName: 'ep01.srt', source: '', batch: [item('ep01.srt')], cur: 0 },
      names: { subtitle: 'ep01.srt', script: '' }, title: 'ep01.srt — 砚川·校对字幕' },
    { st: { subName: 'ep02.srt', source: '稿', sourceName: 'ep02.docx', batch: ['ep01.srt', 'ep02.srt', 'ep03.srt'].map(item), cur: 1 },
      names: { subtitle: 'ep02.srt（2/3）', script: 'ep02.docx' }, title: 'ep02.srt（2/3） · ep02.docx — 砚川·校对字幕' },
    // a history record loaded over a batch is none of its files
    { st: { subName: '旧.srt', subs: [], source: '', batch: ['a.srt', 'b.srt'].map(item), cur: 0 },
      names: { subtitle: '旧.srt', script: '' }, title: '旧.srt — 砚川·校对字幕' },
    // a history record loaded without a batch: no position; a script without a name still shows
    { st: { subName: '旧.srt', source: '稿', sourceName: '', batch: [], cur: 0 },
      names: { subtitle: '旧.srt', script: '未命名原文' }, title: '旧.srt · 未命名原文 — 砚川·校对字幕' },
  ];
  for (const c of cases) {
    assert.deepEqual(KV_workNames(c.st), c.names);
    assert.equal(KV_workTitle(c.st), c.title);
  }
});

const subs = (lines) => lines.map((text) => ({ text }));
const SCRIPT = '今天我们来聊一聊人工智能的发展历史。早在上个世纪五十年代，科学家们就在思考机器能不能像人一样思考。';

test('a subtitle file read from the script shares most of its words; another programme almost none', () => {
  const own = KV_scriptShare(subs(['今天我们来聊一聊人工只能的发展历史', '早在上个世纪五十年代', '科学家们就在思考']), SCRIPT);
  const other = KV_scriptShare(subs(['欢迎收看美食节目', '这道红烧肉要先焯水', '再放冰糖炒出糖色']), SCRIPT);
  assert.ok(own > 0.8, `own ${own}`);
  assert.ok(other < 0.1, `other ${other}`);
  assert.equal(KV_scriptShare(subs(['嗯', '好']), SCRIPT), null, 'too little text to judge');
  assert.equal(KV_scriptFitNotice('a.srt', 'b.txt', own), '');
  assert.equal(KV_scriptFitNotice('a.srt', 'b.txt', null), '');
  assert.equal(KV_scriptFitNotice('菜.srt', 'ai.txt', other),
    `新导入的字幕 菜.srt 与已载入的原文 ai.txt 几乎对不上（仅 ${Math.round(other * 100)}% 的字词相同）：请导入这份字幕的原文`);
});

test('the notice at the end of a check: too few lines located, or a script much shorter than the subtitles', () => {
  const rows = (found, total) => Array.from({ length: total }, (_, k) => ({ matched: k < found }));
  const cases = [
    { results: rows(0, 257), sub: 3000, src: 3000, text: '只有 0/257 行在原文中找到：原文可能不是这份字幕的稿子' },
    { results: rows(85, 257), sub: 3000, src: 3000, text: '只有 85/257 行在原文中找到：原文可能不是这份字幕的稿子' },
    { results: rows(86, 257), sub: 3000, src: 3000, text: '' },
    { results: rows(257, 257), sub: 3000, src: 999, text: '原文只有 999 字，不到字幕 3000 字的三分之一：原文可能不完整，或不是这份字幕的稿子' },
    { results: rows(257, 257), sub: 3000, src: 1000, text: '' },
    { results: [], sub: 0, src: 0, text: '' },
  ];
  for (const c of cases) assert.equal(KV_pairNotice(c.results, c.sub, c.src), c.text, c.text);
  assert.equal(KV_textChars('你好，world！ 1'), 8);
});
