// The review tools in the real window on a two-hour programme (2,000 subtitles): undo of a bulk action,
// a review from the keyboard only, find reaching a far row, filters, identical proposals, the key list.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchApp, tempDir } from './lib/app.mjs';
import { KV_writeBenchProgramme } from '../../bench/review_data.mjs';

let app;
let files;
const s = () => app.session;

// WebDriver key values of the keys used here.
const K = { down: '\uE015', up: '\uE013', enter: '\uE007', esc: '\uE00C', ctrl: '\uE009', shift: '\uE008' };

// Presses keys through the WebDriver actions (real key events to the focused element). A string is
// typed key by key; a list is a chord, held together (modifiers first).
async function press(...seq) {
  const actions = [];
  for (const item of seq) {
    if (Array.isArray(item)) {
      for (const k of item) actions.push({ type: 'keyDown', value: k });
      for (const k of [...item].reverse()) actions.push({ type: 'keyUp', value: k });
    } else {
      for (const k of item) actions.push({ type: 'keyDown', value: k }, { type: 'keyUp', value: k });
    }
  }
  await s().cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions }] });
  await s().cmd('DELETE', '/actions');
}

// The review state as plain JSON.
async function review() {
  const r = await s().evalAsync(`Promise.all([import('./js/workflow/state.js'), import('./js/review/reviewview.js')]).then(([{ state }, v]) => ({
    applied: [...state.applied].sort((a, b) => a - b),
    texts: state.results.map((r) => r.corrected_text),
    current: v.reviewView.current, hit: v.reviewView.hit,
  }))`);
  assert.ok(r.ok, r.error);
  return r.value;
}

// Whether the row of result position k is in the document and inside the scrolled view.
async function rowInView(k) {
  return s().execute(`const row = document.querySelector('#list .row[data-i="' + arguments[0] + '"]');
    if (!row) return false;
    const v = document.getElementById('main').getBoundingClientRect();
    const r = row.getBoundingClientRect();
    return r.bottom > v.top && r.top < v.bottom;`, [k]);
}

before(async () => {
  files = tempDir('lintora-reviewtools-');
  const { sub, src } = KV_writeBenchProgramme(files, 2000);
  // One ad-lib the script does not hold, and one script passage nobody reads.
  fs.appendFileSync(sub, '\n2001\n02:00:00,000 --> 02:00:02,000\n嗯嗯咱们随便聊两句题外话哈哈\n');
  fs.appendFileSync(src, '\n这一段原文写在稿子里却始终没有任何人读出来过。');
  app = await launchApp('reviewtools');
  await s().setWindowRect({ width: 1400, height: 900 });
  await app.stubDialogs({ open: [[sub], [src]] });
  await s().click('#sub-drop');
  await s().waitForScript("!document.getElementById('sub-next').disabled", { timeout: 30000 });
  await s().click('#sub-next');
  await s().click('#src-drop');
  await s().waitForScript("!document.getElementById('src-next').disabled", { timeout: 30000 });
  await s().click('#src-next');
  await s().click('#btn-run');
  await s().waitForScript(`!document.getElementById('btn-run').disabled && document.querySelectorAll('#list .row').length > 0
    && !document.getElementById('rv-tools').hidden`, { timeout: 120000 });
});

after(async () => {
  await app?.quit();
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

test('全部应用 then Ctrl+Z restores every tick; Ctrl+Y and Ctrl+Shift+Z redo it', async () => {
  // A hand-made state: every row with differences is confident here, so untick a few of them first.
  const unticked = await s().evalAsync(`Promise.all([import('./js/workflow/state.js'), import('./js/review/review.js')]).then(([{ state }, rv]) => {
    const rows = state.results.map((r, k) => (state.applied.has(k) ? k : -1)).filter((k) => k >= 0).slice(0, 40);
    for (const k of rows.filter((_, n) => n % 3 === 0)) rv.KV_toggleTick(k, false);
    return rows.length;
  })`);
  assert.ok(unticked.ok && unticked.value > 10, JSON.stringify(unticked));
  const start = await review();
  await s().click('#btn-apply-all');
  const all = await review();
  assert.ok(all.applied.length > start.applied.length, 'the bulk action ticks more rows');
  const title = await s().execute("return document.getElementById('btn-undo').title;");
  assert.equal(title, `撤销：全部应用（${all.applied.length - start.applied.length} 条）`);
  await s().execute('document.activeElement.blur(); return true;');
  await press([K.ctrl, 'z']);
  assert.deepEqual((await review()).applied, start.applied);
  assert.equal(Number(await s().text('#st-applied')), start.applied.length);
  await press([K.ctrl, 'y']);
  assert.deepEqual((await review()).applied, all.applied);
  await press([K.ctrl, 'z'], [K.ctrl, K.shift, 'z']);
  assert.deepEqual((await review()).applied, all.applied);
  await s().click('#btn-undo');
  assert.deepEqual((await review()).applied, start.applied);
});

test('a review of 20 rows from the keyboard only ticks and edits what it should', async () => {
  await s().execute("document.getElementById('main').scrollTop = 0; document.activeElement.blur(); return true;");
  const r = await s().evalAsync(`import('./js/workflow/state.js').then(({ state }) => state.results
    .map((r, k) => (r.diffs && r.diffs.length ? k : -1)).filter((k) => k >= 0).slice(0, 20))`);
  const diffRows = r.value;
  const start = await review();
  const indexOf = (k) => k;  // the applied set holds list positions
  const wantApplied = new Set(start.applied);
  const wantTexts = [...start.texts];
  await press('j');
  for (let n = 0; n < 20; n++) {
    const k = diffRows[n];
    assert.equal((await review()).current, k, `row ${n} is current`);
    assert.ok(await rowInView(k), `row ${k} is in view`);
    if (n % 4 === 0) {
      // Edit: Enter, type, Ctrl+Enter leaves and moves on (typing ticks the row).
      await press(K.enter, ' OK', [K.ctrl, K.enter]);
      wantTexts[k] += ' OK';
      wantApplied.add(indexOf(k));
      continue;
    }
    if (n % 4 === 1) {
      await press(' ');
      if (wantApplied.has(indexOf(k))) wantApplied.delete(indexOf(k));
      else wantApplied.add(indexOf(k));
    }
    if (n % 4 === 2) {
      // Edit, leave with Esc (the text stays), then move on.
      await press(K.enter, 'X', K.esc);
      wantTexts[k] += 'X';
      wantApplied.add(indexOf(k));
    }
    await press(n % 2 ? K.down : 'j');
  }
  const end = await review();
  assert.deepEqual(end.applied, [...wantApplied].sort((a, b) => a - b));
  assert.deepEqual(end.texts, wantTexts);
  // Each edit is one step: undoing the last edit restores its text only.
  const last = diffRows[18];
  await press([K.ctrl, 'z']);
  const undone = await review();
  assert.equal(undone.texts[last], start.texts[last]);
  assert.equal(undone.texts[diffRows[16]], wantTexts[diffRows[16]]);
  await press([K.ctrl, 'y']);
  await press('?');
  assert.equal(await s().execute("return !document.getElementById('keys-modal').hidden;"), true);
  // A shortcut does nothing while the dialog is open.
  const before = await review();
  await press('j', ' ');
  assert.deepEqual(await review(), before);
  await app.screenshot('key-help');
  await s().click('#keys-close');
});

test('find reaches a row far outside the view and counts its hits', async () => {
  await s().execute("document.getElementById('main').scrollTop = 0; document.activeElement.blur(); return true;");
  const far = 1987;
  assert.equal(await rowInView(far), false);
  const q = (await s().evalAsync(`import('./js/workflow/state.js').then(({ state }) => state.subs[${far}].text.slice(0, 8))`)).value;
  await press([K.ctrl, 'f']);
  assert.equal(await s().execute("return document.activeElement.id;"), 'find-input');
  await s().execute(`const i = document.getElementById('find-input'); i.value = arguments[0];
    i.dispatchEvent(new Event('input')); return true;`, [q]);
  await press(K.enter);
  const st = await review();
  assert.equal(st.hit, far);
  assert.ok(await rowInView(far));
  assert.match(await s().text('#find-count'), /^1 \/ \d+$/);
  assert.equal(await s().execute(`return document.querySelector('#list .row[data-i="${far}"]').classList.contains('find-hit');`), true);
  await app.screenshot('find-bar');
  await s().click('#find-close');
});

test('the list holds only the rows near the view, wherever it is scrolled to, the last row included', async () => {
  const rowsAt = async (where) => s().executeAsync(`const done = arguments[arguments.length - 1];
    // The compact list scrolls in its own box.
    const m = document.getElementById('list-scroll');
    m.scrollTop = ${where};
    // Two frames: the rows follow the scroll at the next frame.
    requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() =>
      done([...document.querySelectorAll('#list .row')].map((r) => Number(r.dataset.i))))));`);
  const check = (rows) => {
    // The compact rows are about 20 px high: the view and its margins above and below hold some
    // 120 of them, plus the rest of the chunks at either edge.
    assert.ok(rows.length > 0 && rows.length <= 200, `${rows.length} rows in the document`);
    assert.ok(rows.every((v, k) => k === 0 || v === rows[k - 1] + 1), 'consecutive rows in list order');
  };
  const top = await rowsAt('0');
  check(top);
  assert.equal(top[0], 0);
  let end = [];
  for (let k = 0; k < 5 && !end.includes(2000); k++) end = await rowsAt('m.scrollHeight');
  check(end);
  assert.ok(end.includes(2000), `the last row shown at the end (${end[0]}…${end.at(-1)})`);
  const mid = await rowsAt('m.scrollHeight / 2');
  check(mid);
  assert.ok(mid[0] > 300 && mid.at(-1) < 1700, `rows near the middle (${mid[0]}…${mid.at(-1)})`);
  await rowsAt('0');
});

test('a filter narrows the list and the bulk buttons to the filtered rows', async () => {
  await s().execute(`const b = document.querySelector('#rv-tools .flt-type[value="replace"]'); b.click();
    const t = document.getElementById('flt-ticked'); t.value = 'on'; t.dispatchEvent(new Event('change')); return true;`);
  const info = await s().evalAsync(`Promise.all([import('./js/workflow/state.js'), import('./js/review/reviewview.js')]).then(([{ state }, v]) => ({
    shown: v.KV_visibleRows().length, total: state.results.length,
    ok: v.KV_visibleRows().every((k) => state.applied.has(k)
      && state.results[k].diffs.some((d) => d.diff_type === 'replace')) }))`);
  assert.ok(info.value.ok);
  assert.ok(info.value.shown > 0 && info.value.shown < info.value.total);
  assert.equal(await s().text('#btn-ignore-all'), `全部忽略（对筛选出的 ${info.value.shown} 条）`);
  assert.ok(await s().execute("return !document.getElementById('filter-note').hidden;"));
  await s().execute("document.getElementById('rv-tools').scrollIntoView({ block: 'start' }); return true;");
  await app.screenshot('filters');
  const before = (await review()).applied.length;
  await s().click('#btn-ignore-all');
  // The keyboard review edited some of these rows: 全部忽略 asks before unticking them.
  if (await s().dialogText()) await s().acceptDialog();
  assert.equal((await review()).applied.length, before - info.value.shown);
  await s().click('#btn-undo');
  assert.equal((await review()).applied.length, before);
  await s().click('#flt-clear');
  assert.equal(await s().text('#btn-ignore-all'), '全部忽略');
});

test('a group of identical proposals unticks all its rows at once, one undo step', async () => {
  await s().click('#btn-apply-all');
  // the groups as the review library lists them for the results at hand
  const g = await s().evalAsync(`import('./js/workflow/state.js').then(({ state }) =>
    window.__KV_SHELL__.invoke('kv_review_lists', { subtitles: state.subs, results: state.results, source: state.source }))
    .then(({ groups: list }) => ({ n: list.length, key: list[0].key, rows: list[0].rows }))`);
  assert.ok(g.value.n > 0 && g.value.rows.length >= 2, JSON.stringify(g.value));
  assert.equal(await s().execute("return document.querySelector('#groups-list .grp-tick').checked;"), true);
  await s().click('.side-tab[data-side="groups"]');
  await app.screenshot('groups');
  await s().click('#groups-list .grp-tick');
  const after1 = new Set((await review()).applied);
  for (const i of g.value.rows) assert.equal(after1.has(i), false, `row ${i} unticked`);
  await s().click('#btn-undo');
  const after2 = new Set((await review()).applied);
  for (const i of g.value.rows) assert.equal(after2.has(i), true, `row ${i} ticked again`);
});

test('the ad-lib and the unread passage are listed; a click jumps to the ad-lib row', async () => {
  await s().click('.side-tab[data-side="unbacked"]');
  assert.equal(await s().text('#ub-subs-count'), '1');
  assert.equal(await s().text('#ub-src-count'), '1');
  assert.match(await s().text('#ub-subs'), /嗯嗯咱们随便聊两句题外话哈哈/);
  assert.match(await s().text('#ub-src'), /^原文第 \d+ 段：「这一段原文写在稿子里却始终没有任何人读出来过。」未被朗读$/);
  await app.screenshot('unbacked-lists');
  await s().click('#ub-subs .ub-item');
  assert.equal((await review()).current, 2000);
  assert.ok(await rowInView(2000));
});

test('the tools at the smallest window size', async () => {
  await s().setWindowRect({ width: 900, height: 620 });
  await s().execute(`document.getElementById('find-bar').hidden = false;
    document.getElementById('rv-tools').scrollIntoView({ block: 'start' }); return true;`);
  await app.screenshot('tools-small');
  await s().click('#btn-keys');
  await app.screenshot('key-help-small');
  await s().click('#keys-close');
  await s().setWindowRect({ width: 1400, height: 900 });
  await s().execute("document.getElementById('rv-tools').scrollIntoView({ block: 'start' }); return true;");
  await app.screenshot('tools-large');
});
