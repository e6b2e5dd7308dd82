// Nothing the user did is lost when other work arrives: a file opened from outside (a second launch)
// while an edit is not exported asks the close question first and never deletes the kept review; a
// killed program's review comes back with its undo history; re-checks keep one history record.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchApp, tempDir, repoRoot, appBinary } from './lib/app.mjs';

let app;
let files;
const s = () => app.session;
const ENV = { LINTORA_UNIQUE_UNDER_AUTOMATION: '1' };

async function review() {
  const r = await s().evalAsync(`import('./js/workflow/state.js').then(({ state }) => ({
    step: state.step, name: state.subName, applied: [...state.applied].sort((a, b) => a - b),
    texts: state.results.map((r) => r.corrected_text) }))`);
  assert.ok(r.ok, r.error);
  return r.value;
}

async function keptOnDisk() {
  const r = await app.invoke('kv_review_state_load', {});
  assert.ok(r.ok, r.error);
  return r.value;
}

const keptEdits = (kept) => JSON.stringify(kept?.marks?.files ?? kept?.base?.marks?.files ?? []);

function programPid() {
  const out = execFileSync('pgrep', ['-P', String(app.driver.proc.pid), '-x', 'lintora'], { encoding: 'utf8' }).trim();
  return Number(out.split('\n')[0]);
}

// A later launch as a file manager starts it: the file as an argument, handed to the running window.
function launchAgain(file) {
  return new Promise((resolve) => {
    const env = { ...process.env, ...ENV, XDG_DATA_HOME: app.dataHome, NO_AT_BRIDGE: '1' };
    const child = spawn(appBinary, [file], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.on('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal, stderr }); });
  });
}

// Edits the text of the row at position k as a user does (focus, type, leave).
async function editRow(k, text) {
  const done = await s().execute(`const box = document.querySelector('#list textarea.fix[data-i="${k}"]');
    if (!box) return false;
    box.focus(); box.value = arguments[0]; box.dispatchEvent(new Event('input', { bubbles: true })); box.blur();
    return true;`, [text]);
  assert.ok(done, `row ${k} shown`);
}

async function check() {
  await s().click('#btn-run');
  await s().waitForScript(`!document.getElementById('btn-run').disabled && document.querySelectorAll('#list .row').length > 0`,
    { timeout: 60000 });
}

before(async () => {
  files = tempDir('lintora-replace-');
  for (const f of ['ep01.srt', 'ep01.txt']) fs.copyFileSync(path.join(repoRoot, 'tests/data/check/pair', f), path.join(files, f));
  fs.writeFileSync(path.join(files, 'other.srt'), '1\n00:00:01,000 --> 00:00:02,000\n另一个节目\n\n2\n00:00:03,000 --> 00:00:04,000\n第二句\n');
  app = await launchApp('replacework', { env: ENV });
  // These tests type into the edit boxes of rows that are not the current one.
  await app.comfortableList();
  await s().setWindowRect({ width: 1280, height: 860 });
  await app.stubDialogs({ open: [[path.join(files, 'ep01.srt')], [path.join(files, 'ep01.txt')]] });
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

test('three checks of the same subtitle file and script leave one history record, the newest', async () => {
  const records = async () => {
    const r = await app.invoke('kv_history_list', {});
    assert.ok(r.ok, r.error);
    return r.value;
  };
  await s().waitFor(async () => (await records()).length === 1, { timeout: 10000, message: 'the first record' });
  const first = (await records())[0];
  // A change of policy between checks makes another result each time.
  await s().click('#opt-punct');
  await check();
  await s().click('#opt-punct');
  await check();
  // The saves start once each list is painted.
  await new Promise((r) => setTimeout(r, 2000));
  const list = await records();
  assert.deepEqual(list.map((m) => [m.id, m.sub_name, m.source_name]), [[first.id, 'ep01.srt', 'ep01.txt']]);
});

test('a file opened from outside with an edit pending asks first; the kept review stays until the answer', async () => {
  await editRow(2, '手改的第三句');
  await s().waitFor(async () => keptEdits(await keptOnDisk()).includes('手改的第三句'),
    { timeout: 8000, message: 'the edit kept on disk' });

  const other = path.join(files, 'other.srt');
  let r = await launchAgain(other);
  assert.equal(r.code, 0, r.stderr);
  await s().waitForScript("!document.getElementById('close-modal').hidden", { timeout: 15000 });
  assert.match(await s().text('#close-msg'), /^ep01\.srt 有尚未导出的修改。/);
  assert.deepEqual(await s().execute(`return ['close-cancel', 'close-discard', 'close-keep']
    .map((id) => document.getElementById(id).textContent);`), ['继续校对', '放弃修改', '保留以便恢复']);
  // Before any answer the work and what is kept are untouched.
  assert.equal((await review()).name, 'ep01.srt');
  assert.ok(keptEdits(await keptOnDisk()).includes('手改的第三句'), 'kept review deleted before the answer');
  await new Promise((res) => setTimeout(res, 400));
  await app.screenshot('opened-from-outside-asks');

  // 继续校对: nothing is opened.
  await s().click('#close-cancel');
  await new Promise((res) => setTimeout(res, 500));
  const still = await review();
  assert.deepEqual([still.name, still.step, still.texts[2]], ['ep01.srt', 3, '手改的第三句']);

  // 保留以便恢复: the new file opens; the edit stays kept and is offered back at once.
  r = await launchAgain(other);
  assert.equal(r.code, 0, r.stderr);
  await s().waitForScript("!document.getElementById('close-modal').hidden", { timeout: 15000 });
  await s().click('#close-keep');
  await s().waitForScript("document.getElementById('sub-count').textContent === '2 条'", { timeout: 15000 });
  assert.equal((await review()).name, 'other.srt');
  await s().waitForScript("!document.getElementById('restore-bar').hidden", { timeout: 8000 });
  assert.match(await s().text('#restore-text'), /ep01\.srt/);
  await new Promise((res) => setTimeout(res, 2500));
  assert.ok(keptEdits(await keptOnDisk()).includes('手改的第三句'), 'the kept review survives the new file');
  // The history holds the kept file's edit as well.
  const list = (await app.invoke('kv_history_list', {})).value;
  const rec = await app.invoke('kv_history_load', { id: list.find((m) => m.sub_name === 'ep01.srt').id });
  assert.equal(rec.value.results[2].corrected_text, '手改的第三句');
  await app.screenshot('kept-and-offered');

  await s().click('#restore-yes');
  await s().waitForScript("document.querySelectorAll('#list .row').length > 0 && !document.getElementById('panel-3').hidden");
  const back = await review();
  assert.deepEqual([back.name, back.texts[2]], ['ep01.srt', '手改的第三句']);
});

test('a killed program brings the review back with its undo history: undo and redo work after the restart', async () => {
  const before = await review();
  await editRow(4, '第五句改了一次');
  await editRow(4, '第五句改了两次');
  await s().waitFor(async () => {
    const kept = await keptOnDisk();
    return keptEdits(kept).includes('第五句改了两次') && JSON.stringify(kept?.marks?.undo ?? '').includes('第五句改了两次');
  }, { timeout: 8000, message: 'edits and their undo steps kept' });

  process.kill(programPid(), 'SIGKILL');
  await app.restart();
  await s().setWindowRect({ width: 1280, height: 860 });
  await s().waitForScript("!document.getElementById('restore-bar').hidden", { timeout: 10000 });
  await s().click('#restore-yes');
  await s().waitForScript("document.querySelectorAll('#list .row').length > 0 && !document.getElementById('panel-3').hidden");
  assert.equal((await review()).texts[4], '第五句改了两次');
  assert.equal(await s().execute("return document.getElementById('btn-undo').disabled;"), false);

  await s().click('#btn-undo');
  assert.equal((await review()).texts[4], '第五句改了一次');
  await s().click('#btn-undo');
  assert.equal((await review()).texts[4], before.texts[4]);
  await s().click('#btn-redo');
  assert.equal((await review()).texts[4], '第五句改了一次');
  // The edit made before the earlier restore is still in the history too.
  assert.equal((await review()).texts[2], '手改的第三句');
  await app.screenshot('undo-after-restart');
});
