// No lost work in the real window: ticks and edits are kept while the user works, a killed program
// offers them back at the next start and restoring brings them back; an export clears what is kept;
// a close request with work not exported asks first.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchApp, tempDir, buildDir } from './lib/app.mjs';
import { KV_writeBenchProgramme } from '../../bench/review_data.mjs';

let app;
let files;
const s = () => app.session;

// The review state as plain JSON.
async function review() {
  const r = await s().evalAsync(`import('./js/workflow/state.js').then(({ state }) => ({
    step: state.step, name: state.subName, source: state.source.length,
    applied: [...state.applied].sort((a, b) => a - b), texts: state.results.map((r) => r.corrected_text) }))`);
  assert.ok(r.ok, r.error);
  return r.value;
}

async function keptOnDisk() {
  const r = await app.invoke('kv_review_state_load', {});
  assert.ok(r.ok, r.error);
  return r.value;
}

// The program the driver started for this test (the driver's child), found by its parent's id.
function programPid() {
  const out = execFileSync('pgrep', ['-P', String(app.driver.proc.pid), '-x', 'lintora'], { encoding: 'utf8' }).trim();
  const pid = Number(out.split('\n')[0]);
  assert.ok(pid > 0, `no program under the driver: ${out}`);
  return pid;
}

// Asks the window to close as the window manager's close button does (helper built with the tests).
function closeRequest() {
  execFileSync(path.join(buildDir, 'src', 'shell', 'lintora-close-request'), [String(programPid())]);
}

async function check() {
  await s().click('#btn-run');
  await s().waitForScript(`!document.getElementById('btn-run').disabled && document.querySelectorAll('#list .row').length > 0`,
    { timeout: 120000 });
}

before(async () => {
  files = tempDir('lintora-keepwork-');
  const { sub, src } = KV_writeBenchProgramme(files, 300);
  app = await launchApp('keepwork');
  // These tests type into the edit boxes of rows that are not the current one.
  await app.comfortableList();
  await s().setWindowRect({ width: 1280, height: 860 });
  await app.stubDialogs({ open: [[sub], [src]] });
  await s().click('#sub-drop');
  await s().waitForScript("!document.getElementById('sub-next').disabled", { timeout: 30000 });
  await s().click('#sub-next');
  await s().click('#src-drop');
  await s().waitForScript("!document.getElementById('src-next').disabled", { timeout: 30000 });
  await s().click('#src-next');
  await check();
});

after(async () => {
  await app?.quit();
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

test('a killed program offers the unfinished review at the next start, and restoring brings back ticks and edits', async () => {
  assert.equal(await keptOnDisk(), null, 'a check alone keeps nothing');
  // Untick two rows, tick an unticked one, edit a row's text as a user does (focus, type, leave).
  const done = await s().evalAsync(`Promise.all([import('./js/workflow/state.js'), import('./js/review/review.js')]).then(([{ state }, rv]) => {
    const on = state.results.map((r, k) => (state.applied.has(r.index) ? k : -1)).filter((k) => k >= 0);
    const off = state.results.map((r, k) => (r.matched && !state.applied.has(r.index) ? k : -1)).filter((k) => k >= 0);
    rv.KV_toggleTick(on[0]);
    rv.KV_toggleTick(on[5]);
    rv.KV_toggleTick(off[0]);
    const box = document.querySelector('#list textarea.fix[data-i="2"]');
    box.focus();
    box.value = '手改的第三句';
    box.dispatchEvent(new Event('input', { bubbles: true }));
    box.blur();
    return true;
  })`);
  assert.ok(done.ok, done.error);
  const expected = await review();
  assert.equal(expected.texts[2], '手改的第三句');
  // Kept within about 2 s.
  await s().waitFor(async () => {
    const kept = await keptOnDisk();
    return kept && JSON.stringify(kept.marks?.files?.[0]?.edits ?? []).includes('手改的第三句');
  }, { timeout: 8000, message: 'the edit kept on disk' });
  const marksFile = path.join(app.dataHome, 'com.koravex.lintora', 'review-marks.json');
  assert.ok(fs.existsSync(marksFile));

  process.kill(programPid(), 'SIGKILL');
  await app.restart();
  await s().setWindowRect({ width: 1280, height: 860 });
  await s().waitForScript("!document.getElementById('restore-bar').hidden", { timeout: 10000 });
  const offer = await s().text('#restore-text');
  assert.match(offer, /^恢复上次未完成的校对（programme\.srt，\d{4}-\d\d-\d\d \d\d:\d\d）$/);
  await app.screenshot('offer-large');
  // The smallest window the program allows.
  await s().setWindowRect({ width: 900, height: 620 });
  await new Promise((r) => setTimeout(r, 400));
  await app.screenshot('offer-smallest');
  await s().setWindowRect({ width: 1280, height: 860 });

  await s().click('#restore-yes');
  await s().waitForScript("document.querySelectorAll('#list .row').length > 0 && !document.getElementById('panel-3').hidden");
  assert.equal(await s().execute("return document.getElementById('restore-bar').hidden;"), true);
  const back = await review();
  assert.equal(back.step, 3);
  assert.equal(back.name, 'programme.srt');
  assert.ok(back.source > 0);
  assert.deepEqual(back.applied, expected.applied);
  assert.deepEqual(back.texts, expected.texts);
  await app.screenshot('restored');
});

test('the close button with work not exported asks first; an export clears what is kept and closing asks no more', async () => {
  // The restored work is still not exported: the window's close button brings a question instead.
  const pid = programPid();
  closeRequest();
  await s().waitForScript("!document.getElementById('close-modal').hidden");
  assert.match(await s().text('#close-msg'), /programme\.srt 有尚未导出的修改/);
  await app.screenshot('close-question');
  await s().setWindowRect({ width: 900, height: 620 });
  await new Promise((r) => setTimeout(r, 400));
  await app.screenshot('close-question-smallest');
  await s().setWindowRect({ width: 1280, height: 860 });
  await s().click('#close-cancel');
  assert.equal(await s().execute("return document.getElementById('close-modal').hidden;"), true);
  assert.equal(programPid(), pid, 'the program still runs');

  const out = path.join(files, 'out.srt');
  await app.stubDialogs({ save: [out] });
  await s().click('#al-next');
  await s().click('#btn-export-sub');
  await s().waitFor(() => fs.existsSync(out), { timeout: 10000, message: 'the export written' });
  assert.match(fs.readFileSync(out, 'utf8'), /手改的第三句/);
  await s().waitFor(async () => (await keptOnDisk()) === null, { timeout: 8000, message: 'kept review cleared' });

  // Nothing unexported: the close button closes without a question (the program ends).
  closeRequest();
  // Gone, or a zombie its parent has not reaped yet.
  const ended = () => {
    try {
      return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z');
    } catch (_) {
      return true;
    }
  };
  await s().waitFor(async () => ended(), { timeout: 10000, message: 'the program ended' });
  // The next start offers nothing.
  await app.restart();
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await s().execute("return document.getElementById('restore-bar').hidden;"), true);
});
