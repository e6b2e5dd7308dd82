// The page's small pure helpers: escaping, time stamps, file names, dialog filters.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_escapeHtml, KV_fmtTime, KV_baseName, KV_stripExt, KV_nowStr, KV_dropFilters } from '../../page/js/workflow/util.js';

test('KV_escapeHtml replaces the five markup characters, ampersand first', () => {
  const cases = [
    ['plain', '校对字幕', '校对字幕'],
    ['all five', `<a href="x" title='y'>&</a>`, '&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;'],
    // an existing entity is escaped again, not kept
    ['entity', '&lt;', '&amp;lt;'],
    ['number', 42, '42'],
    ['null', null, ''],
    ['undefined', undefined, ''],
  ];
  for (const [name, input, expected] of cases) assert.equal(KV_escapeHtml(input), expected, name);
});

test('KV_fmtTime writes HH:MM:SS,mmm with hours growing past two digits', () => {
  const cases = [
    [0, '00:00:00,000'],
    [3723004, '01:02:03,004'],
    [59999, '00:00:59,999'],
    [360000000, '100:00:00,000'],
    [86399999, '23:59:59,999'],
  ];
  for (const [ms, expected] of cases) assert.equal(KV_fmtTime(ms), expected, String(ms));
});

test('KV_baseName takes the part after the last slash or backslash', () => {
  const cases = [
    ['D:\\a\\b.srt', 'b.srt'],
    ['/home/u/字幕.srt', '字幕.srt'],
    ['name.srt', 'name.srt'],
    ['/folder/', ''],
    ['', ''],
    [null, ''],
    [undefined, ''],
    ['C:\\mixed/dir\\x.ass', 'x.ass'],
  ];
  for (const [path, expected] of cases) assert.equal(KV_baseName(path), expected, String(path));
});

test('KV_stripExt removes only the final extension', () => {
  const cases = [
    ['a.b.srt', 'a.b'],
    ['.srt', ''],
    ['noext', 'noext'],
    ['trailing.', 'trailing.'],
    ['字幕_已校对.srt', '字幕_已校对'],
  ];
  for (const [name, expected] of cases) assert.equal(KV_stripExt(name), expected, name);
});

test('KV_nowStr pads every part but the year', () => {
  assert.equal(KV_nowStr(new Date(2026, 0, 5, 3, 4, 9)), '2026-01-05 03:04:09');
  assert.equal(KV_nowStr(new Date(2026, 11, 31, 23, 59, 58)), '2026-12-31 23:59:58');
  assert.match(KV_nowStr(), /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
});

test('KV_dropFilters offers every kind together first, then each kind, then all files', () => {
  assert.deepEqual(KV_dropFilters(['.srt', '.ass', '.ssa', '.vtt', '.txt'], '字幕文件'), [
    { name: '字幕文件 (*.srt *.ass *.ssa *.vtt *.txt)', extensions: ['srt', 'ass', 'ssa', 'vtt', 'txt'] },
    { name: '.SRT', extensions: ['srt'] },
    { name: '.ASS', extensions: ['ass'] },
    { name: '.SSA', extensions: ['ssa'] },
    { name: '.VTT', extensions: ['vtt'] },
    { name: '.TXT', extensions: ['txt'] },
    { name: '所有文件', extensions: ['*'] },
  ]);
  assert.deepEqual(KV_dropFilters([]), []);
});

// A GBK name (第1集.srt) comes from the window with a stand-in character per byte; it is shown with
// those bytes escaped, and the path itself is left for the window to open.
test('a name that is not UTF-8 is shown with its bytes escaped', () => {
  const byte = (b) => String.fromCodePoint(0x10FE00 + b);
  const path = `/d/${byte(0xB5)}${byte(0xDA)}1${byte(0xBC)}${byte(0xAF)}.srt`;
  assert.equal(KV_baseName(path), '\\xB5\\xDA1\\xBC\\xAF.srt');
  assert.equal(KV_baseName('/d/第1集.srt'), '第1集.srt');
});
