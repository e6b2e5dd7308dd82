import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_exportExt, KV_subBase, KV_reportBase, KV_itemBase, KV_subtitleSaveOpts, KV_reportSaveOpts } from '../../page/js/export/names.js';

test('export extension follows the format; both TXT kinds and unknown formats give srt', () => {
  const cases = [['ASS', 'ass'], ['SSA', 'ssa'], ['VTT', 'vtt'], ['SRT', 'srt'], ['TXT(带时间戳)', 'srt'],
    ['TXT(纯文本)', 'srt'], ['', 'srt'], [undefined, 'srt']];
  for (const [fmt, ext] of cases) assert.equal(KV_exportExt(fmt), ext, String(fmt));
});

test('default names of the subtitle export', () => {
  const cases = [
    { name: 'dotted name keeps its inner dots', path: '/home/u/a.b.srt', subName: 'a.b.srt', fmt: 'SRT', expected: 'a.b_已校对.srt' },
    { name: 'TXT with time ranges exports as srt', path: 'C:\\x\\片.txt', subName: '片.txt', fmt: 'TXT(带时间戳)', expected: '片_已校对.srt' },
    { name: 'history record: no path, record name', path: null, subName: 'rec.ass', fmt: 'ASS', expected: 'rec_已校对.ass' },
    { name: 'nothing known', path: null, subName: '', fmt: 'VTT', expected: '字幕_已校对.vtt' },
  ];
  for (const c of cases) {
    const o = KV_subtitleSaveOpts(KV_subBase(c.path, c.subName), c.fmt);
    assert.equal(o.defaultPath, c.expected, c.name);
    assert.deepEqual(o.filters, [{ name: '字幕文件', extensions: [KV_exportExt(c.fmt)] }], c.name);
  }
});

test('default names of the reports', () => {
  assert.deepEqual(KV_reportSaveOpts('csv', KV_subBase('/d/a.b.srt', 'a.b.srt')),
    { defaultPath: 'a.b_校对报告.csv', filters: [{ name: 'CSV 表格', extensions: ['csv'] }] });
  assert.deepEqual(KV_reportSaveOpts('html', KV_reportBase('rec.srt', null)),
    { defaultPath: 'rec_专业校对报告.html', filters: [{ name: 'HTML 报告', extensions: ['html'] }] });
  assert.deepEqual(KV_reportSaveOpts('docx', KV_reportBase('', null)),
    { defaultPath: '字幕_校对报告.docx', filters: [{ name: 'Word 文档', extensions: ['docx'] }] });
  assert.equal(KV_reportBase('.srt', '/x/y.srt'), '字幕', 'a name that strips to nothing falls back');
  assert.equal(KV_itemBase('b.ssa'), 'b');
  assert.equal(KV_itemBase(''), '字幕');
});
