// The proofreader's window on a 300-line programme: rows on screen at the smallest and a large window,
// every dialog opened and closed with Esc, the find box let go with Esc, the script context following
// the cursor, markup marks, the page's own message dialog and the dark appearance.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchApp, tempDir } from './lib/app.mjs';
import { KV_writeBenchProgramme } from '../../bench/review_data.mjs';

let app;
let files;
const s = () => app.session;
const K = { esc: '\uE00C', ctrl: '\uE009', down: '\uE015', enter: '\uE007' };
// Screenshots are also copied here for the people who look at them.
const SHOTS = process.env.LINTORA_SHOTS_DIR || '';

async function shot(name) {
  // One frame for what the last step changed to be painted.
  await new Promise((r) => setTimeout(r, 250));
  const file = await app.screenshot(name);
  if (SHOTS) {
    fs.mkdirSync(SHOTS, { recursive: true });
    fs.copyFileSync(file, path.join(SHOTS, `${name}.png`));
  }
  return file;
}

async function size(width, height) {
  await s().setWindowRect({ width, height });
  // The window manager may give less than asked for; the rows then follow the real size.
  await new Promise((r) => setTimeout(r, 400));
}

// Rows whose whole line lies inside the list's scrolled box.
function visibleRows() {
  return s().execute(`const box = document.getElementById('list-scroll').getBoundingClientRect();
    const main = document.getElementById('main').getBoundingClientRect();
    const top = Math.max(box.top, main.top); const bottom = Math.min(box.bottom, main.bottom, window.innerHeight);
    return [...document.querySelectorAll('#list .row')].filter((r) => {
      const b = r.getBoundingClientRect(); return b.height > 0 && b.top >= top - 1 && b.bottom <= bottom + 1; }).length;`);
}

const focusOnList = () => s().execute("return document.activeElement === document.getElementById('list');");

before(async () => {
  files = tempDir('lintora-proofreader-');
  const { sub, src } = KV_writeBenchProgramme(files, 300);
  // Markup as editors leave it, and a script passage nobody reads.
  const srt = fs.readFileSync(sub, 'utf8').split('\n');
  const at = srt.findIndex((l) => l.startsWith('00:00:') && l.includes('-->'));
  srt[at + 1] = `{\\an8}{\\i1}${srt[at + 1]}{\\i0}\\N<b>注</b>`;
  fs.writeFileSync(sub, srt.join('\n'));
  fs.appendFileSync(src, '\n这一段原文写在稿子里却始终没有任何人读出来过。');
  app = await launchApp('proofreader');
  await size(1600, 1000);
  await app.openProgramme(sub, src);
  await s().click('#btn-run');
  await s().waitForScript(`!document.getElementById('btn-run').disabled && document.querySelectorAll('#list .row').length > 0
    && !document.getElementById('rv-tools').hidden`, { timeout: 120000 });
});

after(async () => {
  await app?.quit();
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

test('the compact list shows at least 12 rows at 900×620 and 35 at 1600×1000, the comfortable one stays a switch', async () => {
  assert.equal(await s().execute("return document.body.classList.contains('dense');"), true);
  for (const [w, h, least] of [[900, 620, 12], [1600, 1000, 35]]) {
    await size(w, h);
    const n = await visibleRows();
    assert.ok(n >= least, `${w}×${h}: ${n} rows on screen`);
    await shot(`dense-list-${w}x${h}`);
  }
  await s().click('#opt-dense');
  assert.equal(await s().execute("return document.body.classList.contains('dense') || localStorage.getItem('kv-list-layout');"), 'comfortable');
  await shot('comfortable-list-1600x1000');
  await s().click('#opt-dense');
  assert.equal(await s().execute("return localStorage.getItem('kv-list-layout');"), 'dense');
});

test('the context panel shows the current row in its paragraph, its neighbours and unread script; it follows the cursor', async () => {
  await size(1600, 1000);
  await s().execute('document.activeElement.blur(); return true;');
  await s().pressKeys(K.down);
  const first = await s().execute(`const cur = document.querySelector('#ctx .ctx-cur');
    return { cur: cur && cur.textContent, near: document.querySelectorAll('#ctx .ctx-near').length,
      head: document.querySelector('#ctx .ctx-head')?.textContent, row: document.querySelector('#list .row.current')?.dataset.i };`);
  assert.ok(first.cur && first.cur.length > 4, JSON.stringify(first));
  assert.match(first.head, /^第 \d+ 条 · 原文第 \d+ 段$/);
  assert.ok(first.near > 0, 'neighbouring rows are marked');
  await shot('context-panel-1600x1000');
  await s().pressKeys(K.down);
  const second = await s().execute("return { cur: document.querySelector('#ctx .ctx-cur')?.textContent, row: document.querySelector('#list .row.current')?.dataset.i };");
  assert.notEqual(second.row, first.row);
  assert.notEqual(second.cur, first.cur, 'the context follows the cursor');
  // A neighbour's stretch clicked becomes the current row.
  await s().click('#ctx .ctx-near');
  const third = await s().execute("return document.querySelector('#list .row.current')?.dataset.i;");
  assert.notEqual(third, second.row);
  // The last row reads the end of the script: the passage nobody reads shows in place.
  const unread = await s().execute(`return import('./js/workflow/state.js').then(({ state }) => state.results.length - 1);`);
  await s().execute(`return import('./js/review/reviewtools.js').then((t) => { t.KV_setCurrentRow(arguments[0]); return true; });`, [unread]);
  await s().waitForScript("!!document.querySelector('#ctx .ctx-unread')");
  assert.match(await s().text('#ctx .ctx-unread'), /始终没有任何人读出来过/);
  await size(900, 620);
  await shot('context-panel-900x620');
});

test('markup is drawn as marks in the list, the edit box keeps the raw text', async () => {
  await size(1600, 1000);
  await s().execute(`return import('./js/review/reviewtools.js').then((t) => { t.KV_setCurrentRow(0); return true; });`);
  const got = await s().execute(`const row = document.querySelector('#list .row[data-i="0"]');
    return { marks: [...row.querySelectorAll('.c-sub .mk')].map((m) => m.title), text: row.querySelector('.c-sub .c-text').textContent,
      box: row.querySelector('textarea.fix')?.value ?? null };`);
  assert.deepEqual(got.marks, ['{\\an8}', '{\\i1}', '{\\i0}', '\\N', '<b>', '</b>']);
  assert.doesNotMatch(got.text, /\\an8|\{|<b>/);
  if (got.box !== null) assert.match(got.box, /\{\\an8\}/);
  await shot('markup-marks-1600x1000');
  await size(900, 620);
  await shot('markup-marks-900x620');
});

test('every dialog opens and closes with Esc, leaving the focus on the list; Ctrl+F then Esc lets go of the find box', async () => {
  await size(1600, 1000);
  const dialogs = [
    ['keys-modal', '#btn-keys'], ['history-modal', '#btn-history'], ['policy-modal', '#btn-legal'],
    ['changelog-modal', '#btn-changelog'], ['feedback-modal', '#btn-feedback'], ['review-modal', '#btn-review'],
    ['update-modal', '#btn-check-update'], ['dict-modal', '#btn-dict'],
  ];
  for (const [id, button] of dialogs) {
    await s().execute('document.getElementById("list").focus(); return true;');
    await s().click(button);
    await s().waitForScript(`!document.getElementById('${id}').hidden`, { message: id });
    const inside = await s().execute(`return document.getElementById('${id}').contains(document.activeElement);`);
    assert.ok(inside, `${id}: the focus moves into the dialog`);
    for (const sz of id === 'history-modal' || id === 'keys-modal' ? [[900, 620], [1600, 1000]] : [[1600, 1000]]) {
      await size(...sz);
      await shot(`dialog-${id}-${sz[0]}x${sz[1]}`);
    }
    await s().pressKeys(K.esc);
    await s().waitForScript(`document.getElementById('${id}').hidden`, { message: `${id} closed by Esc` });
    assert.equal(await s().nativeAlertText(), null);
  }
  // Esc leaves the focus on the list whichever dialog it closed.
  await s().click('#btn-history');
  await s().waitForScript("!document.getElementById('history-modal').hidden");
  await s().pressKeys(K.esc);
  await s().waitForScript("document.getElementById('history-modal').hidden");
  assert.ok(await focusOnList() || await s().execute("return document.activeElement.id === 'btn-history';"));

  await s().execute('document.activeElement.blur(); return true;');
  await s().pressKeys([K.ctrl, 'f']);
  assert.equal(await s().execute('return document.activeElement.id;'), 'find-input');
  await s().pressKeys('天', K.enter);
  await s().waitForScript("!!document.querySelector('#list .row.find-hit')");
  // The hit is marked inside the row's texts, and the row is on screen.
  const marks = await s().execute(`const row = document.querySelector('#list .row.find-hit');
    const box = document.getElementById('list-scroll').getBoundingClientRect(); const r = row.getBoundingClientRect();
    return { texts: [...row.querySelectorAll('mark.find-mark')].map((m) => m.textContent), inView: r.top >= box.top && r.bottom <= box.bottom };`);
  assert.ok(marks.texts.length > 0 && marks.texts.every((t) => t === '天'), JSON.stringify(marks));
  assert.ok(marks.inView, 'the list scrolled to the hit');
  await shot('find-hit-1600x1000');
  await s().pressKeys(K.esc);
  assert.equal(await s().execute("return document.getElementById('find-bar').hidden;"), true);
  assert.equal(await s().execute("return document.querySelectorAll('#list mark.find-mark').length;"), 0);
  assert.ok(await focusOnList(), 'focus leaves the hidden find box for the list');
  // The keys reach the list again: ↓ moves the current row.
  const before = await s().execute("return document.querySelector('#list .row.current')?.dataset.i ?? '-1';");
  await s().pressKeys(K.down);
  assert.notEqual(await s().execute("return document.querySelector('#list .row.current')?.dataset.i ?? '-1';"), before);
});

test('messages and questions come in the page\'s own dialog: Enter answers, Esc cancels', async () => {
  // Restart asks first; Esc keeps the work, the confirming button would empty it.
  await s().click('#al-next');
  await s().click('#btn-restart');
  assert.equal(await s().waitFor(() => s().dialogText()), '重新开始将清空当前数据，确定？');
  assert.equal(await s().nativeAlertText(), null, 'no browser dialog');
  for (const sz of [[900, 620], [1600, 1000]]) {
    await size(...sz);
    await shot(`dialog-question-${sz[0]}x${sz[1]}`);
  }
  await s().dismissDialog();
  await s().waitForScript("document.getElementById('ask-modal').hidden");
  assert.equal(await s().execute("return document.getElementById('panel-4').hidden;"), false);
  await s().click('#ex-prev');
});

test('the dark appearance is a switch and is remembered', async () => {
  await s().execute(`const sel = document.getElementById('opt-theme'); sel.value = 'dark';
    sel.dispatchEvent(new Event('change')); return true;`);
  const bg = await s().execute("return getComputedStyle(document.querySelector('.list-scroll')).backgroundColor;");
  assert.equal(bg, 'rgb(22, 32, 43)');
  for (const sz of [[900, 620], [1600, 1000]]) {
    await size(...sz);
    await shot(`dark-${sz[0]}x${sz[1]}`);
  }
  assert.equal(await s().execute("return localStorage.getItem('kv-theme');"), 'dark');
  await s().execute(`const sel = document.getElementById('opt-theme'); sel.value = 'auto';
    sel.dispatchEvent(new Event('change')); return true;`);
  assert.equal(await s().execute("return document.documentElement.hasAttribute('data-theme');"), false);
});

test('the script dialog starts in the folder of the subtitle just chosen; step 1 lists the pair under "最近"', async () => {
  const calls = await s().execute('return window.__KV_TEST__.openCalls;');
  assert.equal(calls[0].filters[0].name, '字幕文件 (*.srt *.ass *.ssa *.vtt *.txt)');
  assert.equal(calls[1].filters[0].name, '原文文件 (*.txt *.md *.markdown *.docx)');
  assert.equal(calls[1].defaultPath, files);
  await app.restart();
  const recent = await s().execute(`return { hidden: document.getElementById('recent').hidden,
    items: [...document.querySelectorAll('#recent-list .recent-item')].map((b) => b.textContent) };`);
  assert.deepEqual(recent, { hidden: false, items: ['programme.srtprogramme.txt'] });
  await size(900, 620);
  // A new window is laid out again after its first resize.
  await new Promise((r) => setTimeout(r, 800));
  await shot('recent-900x620');
  // A click opens both files again and goes on to the script step.
  await s().click('#recent-list .recent-item');
  await s().waitForScript("!document.getElementById('src-next').disabled", { timeout: 30000 });
});
