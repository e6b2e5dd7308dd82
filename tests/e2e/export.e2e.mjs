// Step 4 and the history in the real program: exports of subtitles and reports, the batch export,
// the HTML report opened in a browser view, every run kept in the history and brought back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { launchApp, tempDir } from './lib/app.mjs';
import { startDriver } from './lib/webdriver.mjs';

const HOSTILE_IMG = `<img src=x onerror="document.title='pwned'">`;
const HOSTILE_SCRIPT = `<script>document.title='pwned'</script>`;
const SOURCE = '今天我们来讲一下字幕校对的方法。所有修正都以原文为准，导出之前请逐条确认。' +
  `${HOSTILE_IMG}标记也要原样保留。最后感谢大家的收看。`;
const srt = (lines) => lines.map((t, i) => {
  const s = 1000 + i * 3000;
  const ts = (ms) => `00:00:${String(Math.floor(ms / 1000)).padStart(2, '0')},${String(ms % 1000).padStart(3, '0')}`;
  return `${i + 1}\n${ts(s)} --> ${ts(s + 2500)}\n${t}\n`;
}).join('\n');
const A_LINES = ['今天我们来讲一下字幕教对的方法', '所有修正都以原文为准', '导出之前请逐条确任',
  `${HOSTILE_IMG}标记也要原样保留`, `${HOSTILE_SCRIPT}这一句原文里根本没有出现过`];
const ASS = ['[Script Info]', 'ScriptType: v4.00+', '', '[Events]',
  'Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text',
  'Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,今天我们来讲一下字幕教对的方法',
  'Dialogue: 0,0:00:04.00,0:00:06.50,Default,,0,0,0,,最后感谢大家的收看', ''].join('\n');

let app;
let files;
let out;

const visible = (id) => `(() => { const e = document.getElementById('${id}'); return !!e && !e.hidden && e.getClientRects().length > 0; })()`;

// The page's state record, read through the page's own module.
async function pageState() {
  const r = await app.session.evalAsync(`import('./js/workflow/state.js').then(({ state: s }) => ({
    subs: s.subs, results: s.results, source: s.source, applied: [...s.applied], cur: s.cur, step: s.step, format: s.format,
    subName: s.subName, subPath: s.subPath,
    batch: s.batch.map((b) => ({ name: b.name, aligned: b.aligned, applied: [...(b.applied || [])] })) }))`);
  assert.ok(r.ok, r.error);
  return r.value;
}

// The page's applied set (list positions) as the native commands take it.
const appliedArgs = (st) => ({ appliedPositions: st.applied, appliedIndices: st.applied.map((k) => st.results[k].index) });

async function resultLine() {
  const s = app.session;
  await s.waitForScript(visible('export-result'));
  return s.execute("const e = document.getElementById('export-result'); return { text: e.textContent, err: e.classList.contains('err') };");
}

async function clearResult() {
  await app.session.execute("document.getElementById('export-result').hidden = true; return true;");
}

async function saveCalls() {
  return app.session.execute('return window.__KV_TEST__.saveCalls;');
}

async function runAlign() {
  const s = app.session;
  await s.click('#btn-run');
  await s.waitFor(async () => {
    const st = await pageState();
    return st.batch[st.cur]?.aligned;
  }, { timeout: 60000, message: 'the alignment run' });
  await s.waitForScript("!document.getElementById('al-next').disabled && !document.getElementById('btn-run').disabled");
}

function unzipEntry(file, entry) {
  return execFileSync('python3', ['-c',
    'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))', file, entry]);
}

before(async () => {
  files = tempDir('lintora-export-files-');
  out = tempDir('lintora-export-out-');
  fs.writeFileSync(path.join(files, 'a.b.srt'), srt(A_LINES));
  fs.writeFileSync(path.join(files, 'b.ass'), ASS);
  fs.writeFileSync(path.join(files, 'c.srt'), srt(['最后感谢大家的收看']));
  fs.writeFileSync(path.join(files, 'source.txt'), SOURCE);
  app = await launchApp('export');
});

after(async () => {
  await app?.quit();
  for (const d of [files, out]) if (d) fs.rmSync(d, { recursive: true, force: true });
});

test('three files imported, two aligned; every run lands in the history', async () => {
  const s = app.session;
  await app.stubDialogs({
    open: [[path.join(files, 'a.b.srt'), path.join(files, 'b.ass'), path.join(files, 'c.srt')], path.join(files, 'source.txt')],
  });
  await s.click('#sub-drop');
  await s.waitForScript("!document.getElementById('sub-next').disabled");
  await s.click('#sub-next');
  await s.click('#src-drop');
  await s.waitForScript("!document.getElementById('src-next').disabled");
  await s.click('#src-next');
  await runAlign();
  await s.click('#batch-bar [data-k="1"]');
  await runAlign();
  await s.click('#batch-bar [data-k="0"]');
  const st = await pageState();
  assert.deepEqual(st.batch.map((b) => [b.name, b.aligned]), [['a.b.srt', true], ['b.ass', true], ['c.srt', false]]);
  assert.equal(st.results.length, A_LINES.length);
  assert.ok(st.applied.length >= 1, 'the run ticks at least one confident correction');
  // Saving to the history is not awaited by the run; give it a moment.
  const list = await s.waitFor(async () => {
    const r = await app.invoke('kv_history_list');
    return r.ok && r.value.length === 2 ? r.value : null;
  }, { message: 'two history records' });
  assert.deepEqual(list.map((m) => m.sub_name), ['b.ass', 'a.b.srt']);
  assert.deepEqual(list.map((m) => m.format), ['ASS', 'SRT']);
  assert.equal(list[1].sub_count, A_LINES.length);
  assert.equal(list[1].source_name, 'source.txt');
  assert.equal(list[1].applied_count, st.applied.length);
  await app.screenshot('two-files-aligned');
  await s.click('#al-next');
  await s.waitForScript(visible('panel-4'));
  const summary = await s.text('#summary');
  const diffs = st.results.filter((r) => r.diffs.length > 0).length;
  assert.ok(summary.startsWith(`共 ${A_LINES.length} 条字幕，含差异 ${diffs} 条，已应用修正 ${st.applied.length} 条。`), summary);
  assert.equal(await s.execute("return document.getElementById('btn-export-all').hidden;"), false);
  await app.screenshot('export-panel');
});

test('the corrected subtitles are written in the input format with the default name', async () => {
  const s = app.session;
  // The exports of this file check the standard writer (the tick off); keeping the imported
  // file's layout is checked in keep_layout.e2e.mjs.
  assert.equal(await s.execute("const b = document.getElementById('keep-layout'); b.click(); return b.checked;"), false);
  const target = path.join(out, 'chosen.srt');
  await app.stubDialogs({ save: [target] });
  await s.click('#btn-export-sub');
  const line = await resultLine();
  assert.deepEqual(line, { text: `已导出修正后字幕：${target}`, err: false });
  const call = (await saveCalls()).at(-1);
  assert.deepEqual(call, { defaultPath: path.join(files, 'a.b_已校对.srt'), filters: [{ name: '字幕文件', extensions: ['srt'] }] });
  const st = await pageState();
  const ref = path.join(out, 'ref.srt');
  const finalSubs = await app.invoke('kv_apply_corrections', { subtitles: st.subs, results: st.results, ...appliedArgs(st) });
  assert.ok(finalSubs.ok, finalSubs.error);
  assert.ok((await app.invoke('kv_export_subtitle', { subtitles: finalSubs.value, path: ref, format: 'SRT' })).ok);
  const written = fs.readFileSync(target, 'utf8');
  assert.equal(written, fs.readFileSync(ref, 'utf8'));
  for (const r of st.results) {
    if (r.matched && st.applied.includes(st.results.indexOf(r))) assert.ok(written.includes(r.corrected_text), r.corrected_text);
  }
  assert.ok(written.startsWith('1\n00:00:01,000 --> 00:00:03,500\n'));
  // The review state is untouched by an export.
  assert.deepEqual((await pageState()).applied, st.applied);
});

test('a cancelled save dialog is silent and a failing write is reported', async () => {
  const s = app.session;
  await clearResult();
  await app.stubDialogs({ save: [null] });
  await s.click('#btn-export-csv');
  await s.waitFor(async () => (await saveCalls()).at(-1).defaultPath === path.join(files, 'a.b_校对报告.csv'));
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await s.execute("return document.getElementById('export-result').hidden;"), true);
  await app.stubDialogs({ save: [path.join(out, 'no-such-folder', 'x.srt')] });
  await s.click('#btn-export-sub');
  const line = await resultLine();
  assert.equal(line.err, true);
  assert.match(line.text, /^导出失败：写入失败：文件不存在（x\.srt）\n详情：写入失败：No such file or directory \(os error 2\)$/);
  await new Promise((r) => setTimeout(r, 300));
  await app.screenshot('export-error');
});

test('CSV and Word reports match what the native writers make from the same run', async () => {
  const s = app.session;
  const st = await pageState();
  const csv = path.join(out, 'report.csv');
  await app.stubDialogs({ save: [csv] });
  await s.click('#btn-export-csv');
  await s.waitFor(async () => (await resultLine()).text === `已导出校对报告：${csv}`);
  const csvRef = path.join(out, 'ref.csv');
  // The page adds what the script does not back after the subtitles' rows: the same rows for the reference.
  const lists = await app.invoke('kv_review_lists', { subtitles: st.subs, results: st.results, source: st.source });
  assert.ok(lists.ok, lists.error);
  const extraRows = lists.value.extraRows.length ? { extraRows: lists.value.extraRows } : {};
  assert.ok((await app.invoke('kv_export_report', { subtitles: st.subs, results: st.results, ...appliedArgs(st), path: csvRef, ...extraRows })).ok);
  const csvBytes = fs.readFileSync(csv);
  assert.deepEqual(csvBytes, fs.readFileSync(csvRef));
  assert.deepEqual([...csvBytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);

  const docx = path.join(out, 'other-name.docx');
  await app.stubDialogs({ save: [docx] });
  await s.click('#btn-export-docx');
  await s.waitFor(async () => (await resultLine()).text === `已导出 Word 校对报告：${docx}`);
  assert.deepEqual((await saveCalls()).at(-1), { defaultPath: path.join(files, 'a.b_校对报告.docx'), filters: [{ name: 'Word 文档', extensions: ['docx'] }] });
  const docxRef = path.join(out, 'ref.docx');
  const strip = (r) => ({ index: r.index, matched: r.matched, confidence: r.confidence ?? 0, source_text: r.source_text ?? '',
    corrected_text: r.corrected_text ?? '', note: r.note ?? '', diffs: r.diffs });
  assert.ok((await app.invoke('kv_export_docx_report', { subtitles: st.subs, results: st.results.map(strip),
    ...appliedArgs(st), subName: 'a.b.srt', path: docxRef })).ok);
  assert.deepEqual(unzipEntry(docx, 'word/document.xml'), unzipEntry(docxRef, 'word/document.xml'));
});

test('the HTML report escapes every text and runs nothing when opened in a browser view', async () => {
  const s = app.session;
  const html = path.join(out, 'renamed.html');
  await app.stubDialogs({ save: [html] });
  await s.click('#btn-export-pro');
  // The message names the file chosen, not the name offered.
  await s.waitFor(async () => (await resultLine()).text === `已导出专业校对报告：${html}`);
  assert.deepEqual((await saveCalls()).at(-1), { defaultPath: path.join(files, 'a.b_专业校对报告.html'), filters: [{ name: 'HTML 报告', extensions: ['html'] }] });
  const st = await pageState();
  const text = fs.readFileSync(html, 'utf8');
  assert.doesNotMatch(text, /<script|<img|<link|src=["']?http/i);
  assert.ok(text.includes('&lt;script&gt;document.title=\'pwned\'&lt;/script&gt;'));
  assert.ok(text.includes('&lt;img src=x onerror=&quot;document.title=\'pwned\'&quot;&gt;'));
  assert.ok(text.includes('字幕文件：<b>a.b.srt</b>'));
  const matched = st.results.filter((r) => r.matched).length;
  const rate = (a, b) => (b ? ((a / b) * 100).toFixed(1) : '0.0');
  assert.ok(text.includes(`>${rate(matched, st.subs.length)}%</div><div class="l">匹配率`));
  assert.ok(text.includes(`>${rate(st.applied.length, matched)}%</div><div class="l">修正应用率`));

  // Open the written report in a plain browser view of the same engine, without the app's policy.
  const driver = await startDriver({ env: process.env });
  let view;
  try {
    view = await driver.newSession({ binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', args: ['--automation'] });
    await view.navigate(`file://${html}`);
    await view.waitForScript("document.readyState === 'complete'");
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await view.title(), '砚川·校对字幕 · 专业校对报告');
    const probe = await view.execute(`return {
      scripts: document.scripts.length, imgs: document.images.length,
      rows: document.querySelector('tbody').querySelectorAll('tr').length, cards: document.querySelectorAll('.card').length,
      cell: document.querySelector('tbody tr:nth-child(5) td:nth-child(3)').textContent };`);
    assert.deepEqual(probe, { scripts: 0, imgs: 0, rows: st.results.length, cards: 7, cell: A_LINES[4] });
    // The subtitles the script cannot place follow the table in a list of their own.
    const unplaced = st.results.filter((r) => !r.matched).length;
    if (unplaced > 0) assert.ok(text.includes(`原文中找不到位置的字幕（${unplaced} 条）`));
    fs.writeFileSync(path.join(path.dirname(await app.screenshot('html-report-written')), 'export-html-report-view.png'),
      await view.screenshot());
  } finally {
    await view?.delete();
    await driver.stop();
  }
});

test('batch export writes the two aligned files out of three and keeps the current file', async () => {
  const s = app.session;
  const before = await pageState();
  const p1 = path.join(out, 'batch-1.srt');
  const p2 = path.join(out, 'batch-2.ass');
  const n0 = (await saveCalls()).length;
  await app.stubDialogs({ save: [p1, p2] });
  await s.click('#btn-export-all');
  await s.waitFor(async () => (await resultLine()).text === '已批量导出 2 个修正后字幕文件');
  const calls = (await saveCalls()).slice(n0);
  // The save dialogs start beside each subtitle file.
  assert.deepEqual(calls.map((c) => c.defaultPath), [path.join(files, 'a.b_已校对.srt'), path.join(files, 'b_已校对.ass')]);
  assert.deepEqual(calls[1].filters, [{ name: '字幕文件', extensions: ['ass'] }]);
  assert.equal(fs.readFileSync(p1, 'utf8'), fs.readFileSync(path.join(out, 'chosen.srt'), 'utf8'));
  const ass = fs.readFileSync(p2, 'utf8');
  assert.ok(ass.startsWith('[Script Info]\n'));
  assert.match(ass, /Dialogue: 0,0:00:01\.00,0:00:03\.50,/);
  const after = await pageState();
  assert.equal(after.cur, before.cur);
  assert.deepEqual(after.applied, before.applied);

  // One dialog cancelled: only the other file counts.
  await app.stubDialogs({ save: [null, path.join(out, 'batch-3.ass')] });
  await clearResult();
  await s.click('#btn-export-all');
  await s.waitFor(async () => (await resultLine()).text === '已批量导出 1 个修正后字幕文件');
  assert.ok(fs.existsSync(path.join(out, 'batch-3.ass')));
});

test('history: re-export goes to step 4 with the record\'s names, re-check to step 3', async () => {
  const s = app.session;
  await s.click('#btn-history');
  await s.waitForScript("document.querySelectorAll('#history-list .hist-row').length === 2");
  assert.match(await s.text('#history-list .hist-row:nth-child(1) .hist-meta'), /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d · ASS · 2 条 · 差异 \d+ · 已应用 \d+$/);
  assert.equal(await s.text('#history-list .hist-row:nth-child(2) .hist-src'), '原文：source.txt');
  await app.screenshot('history-dialog');
  await s.click('#history-list .hist-row:nth-child(1) [data-act="reexport"]');
  await s.waitForScript(`!${visible('history-modal')} && ${visible('panel-4')}`);
  const st = await pageState();
  assert.equal(st.subPath, null);
  assert.equal(st.subName, 'b.ass');
  const boxes = await s.execute(`return ['sub-format', 'sub-encoding', 'sub-count', 'src-encoding']
    .map((id) => document.getElementById(id).textContent);`);
  assert.deepEqual(boxes, ['ASS', '历史记录', '2 条', '历史记录']);
  assert.match(await s.text('#summary'), /^共 2 条字幕/);
  const target = path.join(out, 'again.ass');
  await app.stubDialogs({ save: [target] });
  await s.click('#btn-export-sub');
  await s.waitFor(async () => (await resultLine()).text === `已导出修正后字幕：${target}`);
  assert.equal((await saveCalls()).at(-1).defaultPath, 'b_已校对.ass');
  assert.equal(fs.readFileSync(target, 'utf8'), fs.readFileSync(path.join(out, 'batch-2.ass'), 'utf8'));

  await s.click('#btn-history');
  await s.waitForScript("document.querySelectorAll('#history-list .hist-row').length === 2");
  await s.click('#history-list .hist-row:nth-child(2) [data-act="recheck"]');
  await s.waitForScript(visible('panel-3'));
  const st2 = await pageState();
  assert.equal(st2.subName, 'a.b.srt');
  assert.equal(st2.results.length, A_LINES.length);
  assert.equal(await s.execute("return document.getElementById('al-next').disabled;"), false);
  // The title names the record's files; a history record has no place in the batch.
  assert.equal(await s.execute('return document.title;'), 'a.b.srt · source.txt — 砚川·校对字幕');
});

test('history: delete asks first; a declined delete keeps the record', async () => {
  const s = app.session;
  await s.click('#btn-history');
  await s.waitForScript("document.querySelectorAll('#history-list .hist-row').length === 2");
  await s.click('#history-list .hist-row:nth-child(1) [data-act="delete"]');
  assert.equal(await s.waitFor(() => s.dialogText()), '删除该条历史记录？此操作不可恢复。');
  await s.dismissDialog();
  await new Promise((r) => setTimeout(r, 300));
  assert.equal((await app.invoke('kv_history_list')).value.length, 2);
  await s.click('#history-list .hist-row:nth-child(1) [data-act="delete"]');
  await s.waitFor(() => s.dialogText());
  await s.acceptDialog();
  await s.waitForScript("document.querySelectorAll('#history-list .hist-row').length === 1");
  assert.deepEqual((await app.invoke('kv_history_list')).value.map((m) => m.sub_name), ['a.b.srt']);
  await s.click('#history-list .hist-row:nth-child(1) [data-act="delete"]');
  await s.waitFor(() => s.dialogText());
  await s.acceptDialog();
  await s.waitForScript("document.getElementById('history-list').textContent.includes('暂无历史记录。')");
  await app.screenshot('history-empty');
  // A click on the mask outside the card closes the dialog.
  await s.execute("document.getElementById('history-modal').click(); return true;");
  await s.waitForScript(`!${visible('history-modal')}`);
});

test('restart from step 4 empties the workspace after the confirmation', async () => {
  const s = app.session;
  await s.click('#al-next');
  await s.waitForScript(visible('panel-4'));
  await s.click('#btn-restart');
  assert.equal(await s.waitFor(() => s.dialogText()), '重新开始将清空当前数据，确定？');
  await s.dismissDialog();
  assert.equal((await pageState()).step, 4);
  await s.click('#btn-restart');
  await s.waitFor(() => s.dialogText());
  await s.acceptDialog();
  await s.waitForScript(visible('panel-1'));
  const st = await pageState();
  assert.deepEqual([st.subs.length, st.results.length, st.applied.length, st.batch.length, st.subPath], [0, 0, 0, 0, null]);
  for (const id of ['sub-next', 'src-next', 'al-next']) {
    assert.equal(await s.execute(`return document.getElementById('${id}').disabled;`), true, id);
  }
  for (const id of ['sub-info', 'src-info', 'stats', 'legend', 'qk-bar', 'export-result', 'batch-bar', 'btn-export-all']) {
    assert.equal(await s.execute(`return document.getElementById('${id}').hidden;`), true, id);
  }
  assert.deepEqual(await s.execute(`const e = document.getElementById('list-empty');
    return [e.textContent, e.hidden, document.getElementById('list').children.length];`), ['尚未开始校对', false, 0]);
});
