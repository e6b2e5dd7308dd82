import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_keepLayoutFrom, KV_keepLayoutValue, KV_layoutLabel, KV_exportKeepingLayout, KV_exportDoneText, KV_keptSaveOpts,
} from '../../page/js/export/exportlayout.js';

test('the tick is on unless stored off', () => {
  assert.deepEqual([null, '1', '0', 'x'].map(KV_keepLayoutFrom), [true, true, false, true]);
  assert.equal(KV_keepLayoutFrom(KV_keepLayoutValue(false)), false);
  assert.equal(KV_keepLayoutFrom(KV_keepLayoutValue(true)), true);
});

test('the label names what will be written', () => {
  const cases = [
    [{ format: 'SRT', encoding: 'GBK/GB18030', line_end: 'CRLF' }, true, 'SRT', 'SRT · GBK · CRLF'],
    [{ format: 'ASS', encoding: 'UTF-8 (BOM)', line_end: 'mixed' }, true, 'ASS', 'ASS · UTF-8 (BOM) · 混合换行'],
    [{ format: 'TXT(纯文本)', encoding: 'UTF-8', line_end: '' }, true, 'TXT(纯文本)', 'TXT(纯文本) · UTF-8'],
    // unticked, or nothing known about the imported file (a history record): the standard writer
    [{ format: 'SRT', encoding: 'GBK/GB18030', line_end: 'CRLF' }, false, 'SRT', 'SRT · UTF-8 · LF'],
    [null, true, 'TXT(带时间戳)', 'SRT · UTF-8 · LF'],
    [null, true, 'SSA', 'SSA · UTF-8 · LF'],
  ];
  for (const [layout, keep, format, label] of cases) assert.equal(KV_layoutLabel(layout, keep, format), label);
});

// A bridge with scripted answers: a message text rejects, anything else resolves.
function fakeInvoke(answers) {
  const calls = [];
  const invoke = async (name, args) => {
    calls.push({ name, args });
    const a = answers.shift();
    if (typeof a === 'string') throw new Error(a);
    return a ?? null;
  };
  return { invoke, calls };
}

const base = { subtitles: [{ index: 1, start_ms: 0, end_ms: 1, text: 'x' }], path: '/o.srt', format: 'SRT' };

test('export: the old call when unticked or without an imported file', async () => {
  for (const extra of [{ keep: false, originalPath: '/in.srt' }, { keep: true, originalPath: null }]) {
    const { invoke, calls } = fakeInvoke([null]);
    const out = await KV_exportKeepingLayout(invoke, { ...base, ...extra }, () => assert.fail('no question'));
    assert.deepEqual(out, { written: true, kept: false, note: '' });
    assert.deepEqual(calls, [{ name: 'kv_export_subtitle', args: { subtitles: base.subtitles, path: '/o.srt', format: 'SRT' } }]);
  }
});

test('export: kept layout, and the fallbacks', async () => {
  const cases = [
    { name: 'kept', answers: [null], choice: null,
      calls: [{ original_path: '/in.srt' }], out: { written: true, kept: true, note: '' } },
    { name: 'original changed', answers: ['原文件已变化：No such file or directory (os error 2)', null], choice: null,
      calls: [{ original_path: '/in.srt' }, {}],
      out: { written: true, kept: false, note: '原文件已变化：No such file or directory (os error 2)' } },
    { name: 'layout cannot carry the text', answers: ['无法保留原格式：第 1 条修正后的文字会改变文件结构', null], choice: null,
      calls: [{ original_path: '/in.srt' }, {}],
      out: { written: true, kept: false, note: '无法保留原格式：第 1 条修正后的文字会改变文件结构' } },
    { name: 'four bytes confirmed', answers: ['需要确认编码：第 1 条的“𠮷”', null], choice: 'GB18030',
      calls: [{ original_path: '/in.srt' }, { original_path: '/in.srt', target_encoding: 'GB18030' }],
      out: { written: true, kept: true, note: '' } },
    { name: 'four bytes as UTF-8', answers: ['需要确认编码：第 1 条的“𠮷”', null], choice: 'UTF-8',
      calls: [{ original_path: '/in.srt' }, { original_path: '/in.srt', target_encoding: 'UTF-8' }],
      out: { written: true, kept: true, note: '' } },
    { name: 'four bytes cancelled', answers: ['需要确认编码：第 1 条的“𠮷”'], choice: null,
      calls: [{ original_path: '/in.srt' }], out: { written: false, kept: false, note: '' } },
  ];
  for (const c of cases) {
    const { invoke, calls } = fakeInvoke([...c.answers]);
    const asked = [];
    const out = await KV_exportKeepingLayout(invoke, { ...base, keep: true, originalPath: '/in.srt' },
      async (msg) => { asked.push(msg); return c.choice; });
    assert.deepEqual(out, c.out, c.name);
    assert.deepEqual(calls.map((k) => k.args), c.calls.map((extra) => ({ ...base, ...extra })), c.name);
    assert.equal(asked.length, c.name.startsWith('four') ? 1 : 0, c.name);
  }
});

test('export: a file edited after import sends the imported texts and asks before anything is written', async () => {
  const edited = '原文件已变化：第 1 条字幕的文字在导入后被修改';
  const withTexts = { original_path: '/in.srt', imported_texts: ['x'] };
  const cases = [
    { choice: 'standard', answers: [edited, null], calls: [withTexts, {}],
      out: { written: true, kept: false, note: edited } },
    { choice: 'reimport', answers: [edited], calls: [withTexts],
      out: { written: false, kept: false, note: edited, reimport: true } },
    { choice: null, answers: [edited], calls: [withTexts], out: { written: false, kept: false, note: '' } },
  ];
  for (const c of cases) {
    const { invoke, calls } = fakeInvoke([...c.answers]);
    const asked = [];
    const out = await KV_exportKeepingLayout(invoke,
      { ...base, keep: true, originalPath: '/in.srt', importedTexts: ['x'] },
      () => assert.fail('no encoding question'), async (msg) => { asked.push(msg); return c.choice; });
    assert.deepEqual(out, c.out, String(c.choice));
    assert.deepEqual(calls.map((k) => k.args), c.calls.map((extra) => ({ ...base, ...extra })), String(c.choice));
    assert.deepEqual(asked, [edited]);
  }
});

test('export: other failures are the caller\'s', async () => {
  const { invoke, calls } = fakeInvoke(['写入失败：Permission denied (os error 13)']);
  await assert.rejects(KV_exportKeepingLayout(invoke, { ...base, keep: true, originalPath: '/in.srt' }, () => null),
    /写入失败：Permission denied/);
  assert.equal(calls.length, 1);
});

test('the result line says when the layout could not be kept', () => {
  assert.equal(KV_exportDoneText('/o.srt', { note: '' }), '已导出修正后字幕：/o.srt');
  assert.equal(KV_exportDoneText('/o.srt', { note: '原文件已变化：x' }), '已导出修正后字幕：/o.srt（原文件已变化：x，已改用标准格式）');
});

test('a kept text file is saved as .txt; every other format keeps its dialog options', () => {
  const srt = { defaultPath: 'a.b_已校对.srt', filters: [{ name: '字幕文件', extensions: ['srt'] }] };
  assert.deepEqual(KV_keptSaveOpts(srt, 'TXT(纯文本)', true),
    { defaultPath: 'a.b_已校对.txt', filters: [{ name: '字幕文件', extensions: ['txt'] }] });
  assert.deepEqual(KV_keptSaveOpts(srt, 'TXT(带时间戳)', true).defaultPath, 'a.b_已校对.txt');
  assert.equal(KV_keptSaveOpts(srt, 'TXT(纯文本)', false), srt);
  assert.equal(KV_keptSaveOpts(srt, 'SRT', true), srt);
});
