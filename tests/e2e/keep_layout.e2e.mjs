// Exporting into the imported file's own layout in the real window: an ASS file with two styles and
// speaker names and a GBK SRT with CR LF line ends are imported, corrected and exported with the tick
// "保留原文件格式" on; the written bytes are compared with the expected files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp, tempDir } from './lib/app.mjs';

const DATA = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'data', 'export');

let app;
let files;
let out;
const s = () => app.session;

const visible = (id) => `(() => { const e = document.getElementById('${id}'); return !!e && !e.hidden && e.getClientRects().length > 0; })()`;

async function pageState() {
  const r = await s().evalAsync(`import('./js/workflow/state.js').then(({ state: st }) => ({
    results: st.results, applied: [...st.applied], cur: st.cur, subPath: st.subPath,
    batch: st.batch.map((b) => ({ name: b.name, aligned: b.aligned })) }))`);
  assert.ok(r.ok, r.error);
  return r.value;
}

async function tap(css) {
  await s().execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [css]);
  await s().click(css);
}

// Runs the alignment of the current file, then ticks every matched row with differences that the
// run left unticked, through the row's own tick.
async function alignAndTick() {
  await s().click('#btn-run');
  await s().waitFor(async () => {
    const st = await pageState();
    return st.batch[st.cur]?.aligned;
  }, { timeout: 60000, message: 'the alignment run' });
  await s().waitForScript("!document.getElementById('al-next').disabled && !document.getElementById('btn-run').disabled");
  const st = await pageState();
  for (const [i, r] of st.results.entries()) {
    if (r.matched && r.diffs.length > 0 && !st.applied.includes(i)) await tap(`#list .row[data-i="${i}"] input.ap`);
  }
  const after = await pageState();
  return after.results.map((r, k) => [r.index, r.matched && r.diffs.length > 0 && after.applied.includes(k)]);
}

async function exportCurrent(target) {
  await s().execute("document.getElementById('export-result').hidden = true; return true;");
  await app.stubDialogs({ save: [target] });
  await s().click('#btn-export-sub');
  await s().waitForScript(visible('export-result'));
  return s().execute("const e = document.getElementById('export-result'); return { text: e.textContent, err: e.classList.contains('err') };");
}

before(async () => {
  files = tempDir('lintora-keep-files-');
  out = tempDir('lintora-keep-out-');
  for (const name of ['interview.ass', 'gbk-crlf.srt', 'interview-source.txt']) {
    fs.copyFileSync(path.join(DATA, name), path.join(files, name));
  }
  app = await launchApp('keep-layout');
});

after(async () => {
  await app?.quit();
  for (const d of [files, out]) if (d) fs.rmSync(d, { recursive: true, force: true });
});

test('both files imported, aligned and corrected', async () => {
  await app.stubDialogs({
    open: [[path.join(files, 'interview.ass'), path.join(files, 'gbk-crlf.srt')], path.join(files, 'interview-source.txt')],
  });
  await s().click('#sub-drop');
  await s().waitForScript("!document.getElementById('sub-next').disabled");
  await s().click('#sub-next');
  await s().click('#src-drop');
  await s().waitForScript("!document.getElementById('src-next').disabled");
  await s().click('#src-next');
  // The expected files carry the script's punctuation: the policy that copies it.
  await s().execute(`localStorage.setItem('kv-punct-policy', 'source');
    document.getElementById('opt-punct-policy').value = 'source'; return true;`);
  assert.deepEqual(await alignAndTick(), [[1, true], [2, true], [3, true]]);
  await s().click('#batch-bar [data-k="1"]');
  assert.deepEqual(await alignAndTick(), [[1, true], [2, true]]);
  await s().click('#batch-bar [data-k="0"]');
  await app.screenshot('corrected');
});

test('the ASS file keeps its styles, names and comment; only the corrected texts change', async () => {
  await s().click('#al-next');
  await s().waitForScript(visible('panel-4'));
  assert.equal(await s().execute("return document.getElementById('keep-layout').checked;"), true);
  await s().waitFor(async () => (await s().text('#export-layout')) === 'ASS · UTF-8 · LF', { message: 'the layout label' });
  const target = path.join(out, 'interview_已校对.ass');
  assert.deepEqual(await exportCurrent(target), { text: `已导出修正后字幕：${target}`, err: false });
  assert.deepEqual(fs.readFileSync(target), fs.readFileSync(path.join(DATA, 'interview-expected.ass')));
  // the imported file is only read
  assert.deepEqual(fs.readFileSync(path.join(files, 'interview.ass')), fs.readFileSync(path.join(DATA, 'interview.ass')));
  await app.screenshot('ass-exported');
});

test('the GBK file stays GBK with CR LF', async () => {
  await s().click('#ex-prev');
  await s().click('#batch-bar [data-k="1"]');
  await s().click('#al-next');
  await s().waitForScript(visible('panel-4'));
  await s().waitFor(async () => (await s().text('#export-layout')) === 'SRT · GBK · CRLF', { message: 'the layout label' });
  const target = path.join(out, 'gbk-crlf_已校对.srt');
  assert.deepEqual(await exportCurrent(target), { text: `已导出修正后字幕：${target}`, err: false });
  assert.deepEqual(fs.readFileSync(target), fs.readFileSync(path.join(DATA, 'gbk-crlf-expected.srt')));
  await app.screenshot('gbk-exported');
});

// The imported file's text was edited on disk after the import (times unchanged): writing into it
// would put the old text back. The window asks; the standard writer is one answer, importing the
// file again the other.
test('a file edited after import is not written over; the page offers the standard writer or a new import', async () => {
  const imported = path.join(files, 'gbk-crlf.srt');
  const edited = fs.readFileSync(imported);
  // the second cue's first character changed in place (GBK bytes of 最 to 从)
  const at = edited.indexOf(Buffer.from([0xd7, 0xee]));
  assert.ok(at > 0);
  Buffer.from([0xb4, 0xd3]).copy(edited, at);
  fs.writeFileSync(imported, edited);

  const target = path.join(out, 'edited_已校对.srt');
  await s().execute("document.getElementById('export-result').hidden = true; return true;");
  await app.stubDialogs({ save: [target] });
  await s().click('#btn-export-sub');
  await s().waitForScript(visible('edited-modal'));
  assert.equal(await s().text('#edited-msg'), '原文件已变化：第 2 条字幕的文字在导入后被修改');
  assert.equal(fs.existsSync(target), false, 'nothing written before the answer');
  for (const [width, height] of [[900, 620], [1600, 1000]]) {
    await s().setWindowRect({ width, height });
    await app.screenshot(`edited-${width}`);
  }
  await s().click('#edited-standard');
  await s().waitForScript(visible('export-result'));
  assert.match(await s().text('#export-result'), /已改用标准格式/);
  assert.equal(fs.readFileSync(target, 'utf8').startsWith('1\n00:00:01,000 --> 00:00:03,500\n'), true, 'the standard writer');
  assert.deepEqual(fs.readFileSync(imported), edited, 'the edited file is left as it is');

  // asked again, a new import reads the file as it is now
  await app.stubDialogs({ save: [path.join(out, 'edited-2.srt')] });
  await s().click('#btn-export-sub');
  await s().waitForScript(visible('edited-modal'));
  await s().click('#edited-reimport');
  await s().waitFor(async () => {
    const st = await pageState();
    return st.batch.length === 1 && st.results.length === 0;
  }, { message: 'the file imported again' });
  assert.equal(fs.existsSync(path.join(out, 'edited-2.srt')), false);
  await app.screenshot('reimported');
});
