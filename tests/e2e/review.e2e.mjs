// The review list and the word dictionary in the real window: run, statistics, ticks, edits,
// bulk and quick operations, the page passes, escaping of hostile texts, dictionary backup and restore.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchApp, tempDir, repoRoot } from './lib/app.mjs';
import { KV_runQuickOp } from '../../page/js/review/quickops.js';
import { KV_isDefaultApplied } from '../../page/js/review/results.js';

const data = path.join(repoRoot, 'tests', 'data', 'review');
const SUB = path.join(data, 'review.srt');
const SRC = path.join(data, 'review_source.txt');

let app;
let files;

before(async () => {
  files = tempDir('lintora-review-');
  app = await launchApp('review');
  // These tests type into the edit boxes of rows that are not the current one.
  await app.comfortableList();
});

after(async () => {
  await app?.quit();
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

const s = () => app.session;

// The page's state as plain JSON (the same module instance the page uses).
async function pageState() {
  const r = await s().evalAsync(`import('./js/workflow/state.js').then(({ state }) => JSON.parse(JSON.stringify({
    subs: state.subs, source: state.source, results: state.results, applied: [...state.applied], preset: state.preset })))`);
  assert.ok(r.ok, r.error);
  return r.value;
}

async function stats() {
  return s().execute(`return ['st-total', 'st-matched', 'st-diff', 'st-applied']
    .map((id) => Number(document.getElementById(id).textContent));`);
}

// Clicks an element from a timer, so a confirm or alert it opens does not hold the script call.
function clickLater(css) {
  return s().execute(`setTimeout(() => document.querySelector(arguments[0]).click(), 0); return true;`, [css]);
}

// Scrolls an element to the middle of the view and clicks it like a user.
async function tap(css) {
  await s().execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [css]);
  await s().click(css);
}

// Answers the dictionary's backup question with the button of that label; returns the question.
async function choose(label) {
  const text = await s().waitFor(() => s().dialogText(), { message: 'the question', timeout: 15000 });
  const ok = await s().execute(`const b = [...document.querySelectorAll('#ask-actions button')].find((e) => e.textContent === arguments[0]);
    if (b) b.click(); return !!b;`, [label]);
  assert.ok(ok, `a button ${label}`);
  return text;
}

async function takeAlert({ accept = true } = {}) {
  const text = await s().waitFor(() => s().dialogText(), { message: 'an alert', timeout: 15000 });
  if (accept) await s().acceptDialog();
  else await s().dismissDialog();
  return text;
}

async function setTick(id, on) {
  await s().execute(`const e = document.getElementById(arguments[0]); e.checked = arguments[1];
    e.dispatchEvent(new Event('change', { bubbles: true })); return true;`, [id, on]);
}

// Runs the alignment through the button and waits for the list.
async function run() {
  await s().execute("document.getElementById('list').dataset.gen = 'old'; window.__kvRuns = 0; return true;");
  await s().click('#btn-run');
  await s().waitFor(async () => {
    const alert = await s().dialogText();
    if (alert) throw new Error(`unexpected alert: ${alert}`);
    return s().execute(`const b = document.getElementById('btn-run');
      return !b.disabled && document.querySelectorAll('#list .row').length > 0 &&
        document.getElementById('progress').hidden;`);
  }, { timeout: 60000, message: 'the review list' });
}

const nativeCounts = (subs, results) => ({
  total: subs.length,
  matched: results.filter((r) => r.matched).length,
  diff: results.filter((r) => r.diffs.length > 0).length,
  applied: results.filter((r) => KV_isDefaultApplied(r)).length,
});

test('a run shows one row per subtitle with statistics that match the native results', async () => {
  // This file checks the engine's own texts and differences: the policy that passes them through.
  await s().execute(`localStorage.setItem('kv-punct-policy', 'source');
    document.getElementById('opt-punct-policy').value = 'source'; return true;`);
  await app.stubDialogs({ open: [[SUB], [SRC]] });
  await s().click('#sub-drop');
  await s().waitForScript("!document.getElementById('sub-next').disabled");
  await s().click('#sub-next');
  await s().click('#src-drop');
  await s().waitForScript("!document.getElementById('src-next').disabled");
  await s().click('#src-next');
  assert.equal(await s().execute("return document.getElementById('opt-smart').checked;"), true);
  assert.equal(await s().execute("return document.getElementById('opt-smart').parentElement.title;"),
    '全局定位原文：容忍口播增删、跳段与标点差异（推荐）');
  // Record what the page sends to the alignment.
  // The page may hand the arguments over as an object, as their JSON text or as that text's pieces.
  await s().execute(`const shell = window.__KV_SHELL__; const orig = shell.invoke.bind(shell);
    const origText = shell.invokeText.bind(shell);
    const origParts = shell.invokeParts.bind(shell);
    window.__kvAlignArgs = [];
    shell.invoke = (name, args) => { if (name === 'kv_run_review') window.__kvAlignArgs.push(args.opts); return orig(name, args); };
    shell.invokeText = (name, text) => {
      if (name === 'kv_run_review') window.__kvAlignArgs.push(JSON.parse(text).opts);
      return origText(name, text);
    };
    shell.invokeParts = (name, parts) => {
      if (name === 'kv_run_review') window.__kvAlignArgs.push(JSON.parse(parts.join('')).opts);
      return origParts(name, parts);
    };
    return true;`);
  const title = await s().title();
  await run();
  assert.deepEqual(await s().execute('return window.__kvAlignArgs;'), [{ mode: 'robust' }]);
  const st = await pageState();
  const native = await app.invoke('kv_run_review', { subtitles: st.subs, source: st.source, opts: { mode: 'robust' },
    review: { policy: 'source' } });
  assert.ok(native.ok, native.error);
  const want = nativeCounts(st.subs, native.value.results);
  assert.deepEqual(await stats(), [want.total, want.matched, want.diff, want.applied]);
  assert.equal(await s().execute("return document.querySelectorAll('#list .row').length;"), st.subs.length);
  for (const id of ['stats', 'btn-apply-high', 'btn-apply-all', 'btn-ignore-all', 'qk-bar', 'legend']) {
    assert.equal(await s().execute(`return document.getElementById('${id}').hidden;`), false, id);
  }
  assert.equal(await s().execute("return document.getElementById('al-next').disabled;"), false);
  assert.equal(await s().execute("return document.getElementById('list-empty').hidden;"), true);
  // The ticks are the default applied set, the rows carry the difference classes.
  const view = await s().execute(`return [...document.querySelectorAll('#list .row')].map((row) => ({
    cls: row.className, ticked: row.querySelector('input.ap').checked, disabled: row.querySelector('input.ap').disabled,
    chip: row.querySelector('.conf-chip').textContent }));`);
  st.results.forEach((r, i) => {
    assert.equal(view[i].ticked, KV_isDefaultApplied(r), `tick ${i}`);
    assert.equal(view[i].disabled, !r.matched, `disabled ${i}`);
    const cls = r.matched ? (r.diffs.length ? 'row has-diff' : 'row') : 'row no-match';
    assert.equal(view[i].cls, cls, `class ${i}`);
  });
  // Hostile texts are shown as text: no element made from them, no handler ran.
  const dom = await s().execute(`const list = document.getElementById('list');
    return { imgs: list.querySelectorAll('img, b, i, script, textarea textarea').length,
      sub0: list.querySelector('.row .c-sub .c-text').textContent,
      fix2: list.querySelectorAll('textarea.fix')[2].value,
      fix1: list.querySelectorAll('textarea.fix')[1].value,
      titles: [...list.querySelectorAll('[title]')].map((e) => e.getAttribute('title')) };`);
  assert.equal(dom.imgs, 0);
  assert.equal(await s().title(), title, 'no onerror handler ran');
  // The tag is drawn as a quiet mark: its whole text in the tooltip, never an element.
  assert.ok(dom.sub0.startsWith('img'), dom.sub0);
  assert.ok(dom.titles.includes('<img src=x onerror=document.title=1>'), JSON.stringify(dom.titles));
  assert.equal(dom.fix2, st.results[2].corrected_text);
  // The subtitle's tags stay in the box as text; the run may begin with the previous line's full stop.
  assert.ok(dom.fix2.includes('</textarea><b>粗体</b>就此结束'), dom.fix2);
  assert.equal(dom.fix1, st.results[1].corrected_text);
  assert.ok(dom.fix1.includes('{{constructor}}') && dom.fix1.includes('"引号"'));
  assert.ok(dom.titles.includes('将改为「在」'));
  await app.screenshot('review-list');
});

test('ticking and unticking re-renders the list and the statistics', async () => {
  const before = await pageState();
  const i = before.results.findIndex((r) => r.matched);
  assert.ok(i >= 0, 'a matched row');
  const was = before.applied.includes(i);
  const [, , , applied] = await stats();
  await s().execute(`document.querySelectorAll('#list input.ap')[${i}].dataset.old = '1'; return true;`);
  await tap(`#list .row[data-i="${i}"] input.ap`);
  assert.equal((await stats())[3], applied + (was ? -1 : 1));
  assert.equal(await s().execute(`const e = document.querySelectorAll('#list input.ap')[${i}];
    return e.checked === ${!was} && !e.dataset.old;`), true, 'the row was rendered again with its new tick');
  assert.equal((await pageState()).applied.includes(i), !was);
  await tap(`#list .row[data-i="${i}"] input.ap`);
  assert.equal((await stats())[3], applied);
  assert.equal(await s().execute(`return document.querySelectorAll('#list input.ap')[${i}].checked;`), was);
  // A row that is not matched cannot be ticked.
  const j = before.results.findIndex((r) => !r.matched);
  assert.ok(j >= 0);
  await s().execute(`const e = document.querySelectorAll('#list input.ap')[${j}];
    e.disabled = false; e.checked = true; e.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
  assert.equal((await stats())[3], applied);
  assert.ok(!(await pageState()).applied.includes(j));
  assert.equal(await s().execute(`return document.querySelectorAll('#list input.ap')[${j}].checked;`), false);
});

test('typing in a corrected text stores it, ticks the row and keeps the focus', async () => {
  let st = await pageState();
  const i = st.results.findIndex((r) => r.matched);
  if (st.applied.includes(i)) await tap(`#list .row[data-i="${i}"] input.ap`);
  st = await pageState();
  assert.ok(!st.applied.includes(i));
  const [, , , applied] = await stats();
  const box = `#list .row[data-i="${i}"] textarea.fix`;
  await s().execute(`document.querySelector(arguments[0]).dataset.mine = '1'; return true;`, [box]);
  await s().type(box, '<i>改</i>');
  const after = await pageState();
  assert.ok(after.results[i].corrected_text.endsWith('<i>改</i>'), after.results[i].corrected_text);
  assert.ok(after.applied.includes(i));
  assert.equal((await stats())[3], applied + 1);
  assert.equal(await s().execute(`const a = document.activeElement;
    return a.matches('textarea.fix') && a.dataset.mine === '1' && a.closest('.row').querySelector('input.ap').checked;`),
  true, 'same box, still focused, row ticked');
  // Unticking keeps the edited text in the row.
  await tap(`#list .row[data-i="${i}"] input.ap`);
  assert.ok((await s().execute(`return document.querySelector(arguments[0]).value;`, [box])).endsWith('<i>改</i>'));
  assert.equal(await s().execute("return document.querySelectorAll('#list i').length;"), 0);
});

test('bulk actions: ignore all, high confidence only, apply all', async () => {
  const st = await pageState();
  const def = st.results.flatMap((r, k) => (KV_isDefaultApplied(r) ? [k] : []));  // list positions
  const all = st.results.flatMap((r, k) => (r.matched && r.diffs.length > 0 ? [k] : []));
  await s().click('#btn-ignore-all');
  assert.deepEqual((await pageState()).applied, []);
  assert.equal((await stats())[3], 0);
  assert.equal(await s().execute("return document.querySelectorAll('#list input.ap:checked').length;"), 0);
  await s().click('#btn-apply-high');
  assert.deepEqual((await pageState()).applied.sort(), def.sort());
  await s().click('#btn-apply-all');
  assert.deepEqual((await pageState()).applied.sort(), [...new Set([...def, ...all])].sort());
  assert.equal((await stats())[3], new Set([...def, ...all]).size);
});

test('each quick operation changes the matched texts and says what it did', async () => {
  // Give the list full-width letters, spaces and punctuation to work on.
  const st0 = await pageState();
  const k = st0.results.findIndex((r) => r.matched);
  const box = `#list .row[data-i="${k}"] textarea.fix`;
  await s().execute(`const b = document.querySelector(arguments[0]);
    b.value = '  ＡＢ１\u3000\u3000x  ，y  \\n  z '; b.dispatchEvent(new Event('input', { bubbles: true })); return true;`, [box]);
  for (const op of ['half', 'space', 'punct', 'reset', 'reset']) {
    const st = await pageState();
    const applied = new Set(st.applied);
    const want = KV_runQuickOp(op, st.results, applied);
    await clickLater(`#qk-${op}`);
    assert.equal(await takeAlert(), want, op);
    const after = await pageState();
    assert.deepEqual(after.results.map((r) => r.corrected_text), st.results.map((r) => r.corrected_text), op);
    assert.deepEqual(after.applied.sort(), [...applied].sort(), op);
    assert.deepEqual((await stats())[3], applied.size);
  }
  const st = await pageState();
  assert.deepEqual(st.results.map((r) => r.corrected_text), st.results.map((r) => r._orig));
});

test('the high-precision pass matches an unmatched line after homophone folding', async () => {
  await setTick('opt-smart', false);
  await setTick('opt-high', false);
  await run();
  let st = await pageState();
  const subs = st.subs;
  const unmatched = st.results.map((r, i) => (r.matched ? -1 : i)).filter((i) => i >= 0);
  assert.ok(unmatched.includes(5), `作向期认 is left unmatched by the exact engine: ${unmatched}`);
  await setTick('opt-high', true);
  await run();
  st = await pageState();
  assert.deepEqual(await s().execute('return window.__kvAlignArgs.slice(-2);'), [{ mode: 'exact' }, { mode: 'exact' }]);
  const cand = unmatched.filter((i) => st.results[i].matched);
  assert.ok(cand.includes(5), `作向期认 is found after homophone folding: ${cand}`);
  for (const i of cand) {
    const r = st.results[i];
    assert.equal(r.matched, true);
    assert.equal(r.confidence, 0.75);
    // nothing to correct: the subtitle is written as it stands, never as its folded form
    assert.equal(r.corrected_text, subs[i].text);
    assert.deepEqual(r.diffs, []);
    assert.equal(r.note, '高精度模式补充匹配（同音 / 格式归一化后命中原文）');
    assert.ok(!st.applied.includes(r.index), 'not applied by default');
    assert.equal(await s().execute(`return document.querySelector('#list .row[data-i="${i}"] .conf-chip').textContent;`), '中置信');
  }
  await setTick('opt-high', false);
  await setTick('opt-smart', true);
});

test('a preset word is corrected when the source holds the right word', async () => {
  await s().execute(`const e = document.getElementById('opt-preset'); e.value = '科技';
    e.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
  await run();
  const st = await pageState();
  assert.equal(st.preset, '科技');
  const r = st.results[0];
  const hit = r.diffs.find((d) => d.hint === '预设易错词');
  assert.ok(hit, JSON.stringify(r.diffs));
  assert.equal(hit.src_char, '云计算');
  assert.equal(hit.pos_sub, Buffer.byteLength(st.subs[0].text.slice(0, st.subs[0].text.indexOf('云计蒜'))));
  assert.ok(r.corrected_text.includes('云计算'));
  const hints = await s().execute("return [...document.querySelectorAll('#list .row[data-i=\"0\"] .diff-hint')].map((e) => e.textContent);");
  assert.ok(hints.includes('预设易错词'), hints.join());
  await s().execute(`const e = document.getElementById('opt-preset'); e.value = '通用';
    e.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
});

test('the dictionary dialog adds, learns and deletes, shows hostile words as text, and survives a restart', async () => {
  await s().execute("localStorage.removeItem('kv-word-dict'); return true;");
  await s().click('#btn-dict');
  await s().waitForScript("!document.getElementById('dict-modal').hidden");
  assert.match(await s().text('#dict-list'), /还没有自定义词条/);
  await clickLater('#dict-add');
  assert.equal(await takeAlert(), '请填写「常见错词」与「正确写法」');
  await s().type('#dict-w-input', ' <i>错 ');
  await s().type('#dict-r-input', '{{a}}');
  await s().click('#dict-add');
  await s().type('#dict-w-input', '胜素');
  await s().type('#dict-r-input', '诉讼');
  await s().click('#dict-add');
  const rows = await s().execute(`return [...document.querySelectorAll('#dict-list .dict-row')].map((r) =>
    [r.querySelector('.dict-w').textContent, r.querySelector('.dict-r').textContent]);`);
  assert.deepEqual(rows, [['胜素', '诉讼'], ['<i>错', '{{a}}']]);
  assert.equal(await s().execute("return document.querySelectorAll('#dict-list i').length;"), 0);
  // Learn from the applied rows: an edit of one character in the 明天 row is the one short stretch.
  const st = await pageState();
  const k = st.subs.findIndex((x) => x.text === '明天的天气非常晴朗');
  await s().execute(`const b = document.querySelector('#list .row[data-i="${k}"] textarea.fix');
    b.value = '明天的天器非常晴朗'; b.dispatchEvent(new Event('input', { bubbles: true })); return true;`);
  await clickLater('#dict-learn');
  assert.equal(await takeAlert(), '已学习 1 条常用修正，已加入易错词库');
  const stored = JSON.parse(await s().execute("return localStorage.getItem('kv-word-dict');"));
  assert.deepEqual(stored, [['气', '器'], ['胜素', '诉讼'], ['<i>错', '{{a}}']]);
  await clickLater('#dict-learn');
  assert.equal(await takeAlert(), '已学习 1 条常用修正，已加入易错词库');
  assert.deepEqual(JSON.parse(await s().execute("return localStorage.getItem('kv-word-dict');")), stored, 'no duplicate');
  // Delete the first row.
  await tap('#dict-list .dict-row .dict-del');
  const afterDel = JSON.parse(await s().execute("return localStorage.getItem('kv-word-dict');"));
  assert.equal(afterDel.length, stored.length - 1);
  await s().execute("document.getElementById('dict-modal').click(); return true;");
  assert.equal(await s().execute("return document.getElementById('dict-modal').hidden;"), true);

  await app.restart();
  await s().execute("document.getElementById('btn-dict').click(); return true;");
  const again = await s().execute(`return [...document.querySelectorAll('#dict-list .dict-row')].map((r) =>
    [r.querySelector('.dict-w').textContent, r.querySelector('.dict-r').textContent]);`);
  assert.deepEqual(again, afterDel);
  await s().click('#dict-close');
  assert.equal(await s().execute("return document.getElementById('dict-modal').hidden;"), true);
});

test('dictionary backup writes the file and restore keeps only well-formed pairs', async () => {
  const dict = [['错一', '对一'], ['<b>x</b>', '"y"']];
  await s().execute("localStorage.setItem('kv-word-dict', arguments[0]); return true;", [JSON.stringify(dict)]);
  const out = path.join(files, 'backup.json');
  await app.stubDialogs({ save: [out], open: [path.join(data, 'dict_backup.json'), path.join(data, 'dict_bad.json')] });
  await clickLater('#btn-dict-backup');
  assert.equal(await choose('导出备份'), '导出当前词库为备份文件，或从备份文件恢复词库。');
  assert.equal(await takeAlert(), '词库备份成功：backup.json（共 2 条）');
  assert.equal(fs.readFileSync(out, 'utf8'), JSON.stringify(dict, null, 2));
  const saveCall = (await s().execute('return window.__KV_TEST__.saveCalls;')).at(-1);
  assert.match(saveCall.defaultPath, /^易错词库备份_\d{4}-\d{2}-\d{2}\.json$/);
  assert.deepEqual(saveCall.filters, [{ name: '词库备份文件', extensions: ['json'] }]);

  // Restore: malformed entries are dropped, the hostile pair stays text.
  await clickLater('#btn-dict-backup');
  await choose('从备份恢复');
  assert.equal(await takeAlert(), '词库恢复成功：共 2 条（来源：dict_backup.json）');
  const restored = JSON.parse(await s().execute("return localStorage.getItem('kv-word-dict');"));
  assert.deepEqual(restored, [['<img src=x onerror=document.title=2>', '{{x}}</textarea>'], ['胜素', '诉讼']]);
  await s().execute("document.getElementById('btn-dict').click(); return true;");
  assert.equal(await s().execute("return document.querySelectorAll('#dict-list img, #dict-list textarea').length;"), 0);
  assert.equal(await s().execute("return document.querySelector('#dict-list .dict-w').textContent;"),
    '<img src=x onerror=document.title=2>');
  await s().click('#dict-close');

  // A file that is not a list leaves the dictionary alone.
  await clickLater('#btn-dict-backup');
  await choose('从备份恢复');
  assert.equal(await takeAlert(), '导入词库失败：备份文件格式不正确');
  assert.deepEqual(JSON.parse(await s().execute("return localStorage.getItem('kv-word-dict');")), restored);

  // An empty dictionary is not backed up.
  await s().execute("localStorage.removeItem('kv-word-dict'); return true;");
  await clickLater('#btn-dict-backup');
  await choose('导出备份');
  assert.equal(await takeAlert(), '当前易错词库为空，请先添加词条再备份');
  // Esc on the question does neither.
  const saves = (await s().execute('return window.__KV_TEST__.saveCalls.length;'));
  await clickLater('#btn-dict-backup');
  await takeAlert({ accept: false });
  assert.equal(await s().execute('return window.__KV_TEST__.saveCalls.length;'), saves);
  assert.equal(await s().dialogText(), null);
});

test('dictionary CSV: export writes the file lintora-check reads, import names skipped lines, storage failures show', async () => {
  const dict = [['云计蒜', '云计算'], ['a,b', 'say "hi"']];
  await s().execute("localStorage.setItem('kv-word-dict', arguments[0]); return true;", [JSON.stringify(dict)]);
  const out = path.join(files, 'words.csv');
  await app.stubDialogs({ save: [out], open: [path.join(repoRoot, 'tests', 'data', 'check', 'dict.csv')] });
  await s().execute("document.getElementById('btn-dict').click(); return true;");
  await clickLater('#dict-export-csv');
  assert.equal(await takeAlert(), '词库导出成功：words.csv（共 2 条）');
  assert.equal(fs.readFileSync(out, 'utf8'), '\uFEFF错误写法,正确写法\r\n云计蒜,云计算\r\n"a,b","say ""hi"""\r\n');
  const saveCall = (await s().execute('return window.__KV_TEST__.saveCalls;')).at(-1);
  assert.match(saveCall.defaultPath, /^易错词库_\d{4}-\d{2}-\d{2}\.csv$/);
  assert.deepEqual(saveCall.filters, [{ name: 'CSV 表格', extensions: ['csv'] }]);

  // Import replaces the dictionary and names the line it skipped.
  await clickLater('#dict-import-csv');
  assert.equal(await takeAlert(), '词库导入成功：共 2 条（来源：dict.csv）\n已跳过 1 行：第 3 行（列数不是 2）');
  const imported = [['大数剧', '大数据'], ['象人', '像人']];
  assert.deepEqual(JSON.parse(await s().execute("return localStorage.getItem('kv-word-dict');")), imported);
  assert.equal(await s().execute("return document.querySelectorAll('#dict-list .dict-row').length;"), 2);

  // Storage refusing a change is shown, and the stored dictionary stays as it was.
  await s().execute(`window.__kvSetItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function () { throw new Error('存储空间已满'); }; return true;`);
  await s().type('#dict-w-input', '甲');
  await s().type('#dict-r-input', '乙');
  await clickLater('#dict-add');
  assert.equal(await takeAlert(), '易错词库保存失败：存储空间已满（本次修改未保存）');
  await s().execute('Storage.prototype.setItem = window.__kvSetItem; return true;');
  assert.deepEqual(JSON.parse(await s().execute("return localStorage.getItem('kv-word-dict');")), imported);
  await s().click('#dict-close');
});
