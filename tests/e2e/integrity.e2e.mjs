// What the review shows is right and nothing the user did is lost, in the real window: stale results
// after a new import, highlighting, markup in ASS and SRT files, binary files refused, hand edits
// guarded, the reviewed state in the history, the punctuation policies.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchApp, tempDir } from './lib/app.mjs';

let app;
let dir;

// Fixtures written by the test: small, each showing one fault.
const SRT_A = '1\n00:00:01,000 --> 00:00:03,000\n今天天器很好我们去公园\n\n2\n00:00:03,500 --> 00:00:05,000\n明天在来这里看看\n\n';
const SRT_B = '1\n00:00:01,000 --> 00:00:02,000\n第二个文件只有一条\n\n';
const SOURCE = '今天天气很好，我们去公园。明天再来这里看看。第二个文件只有一条。\n';
// A missing comma right before a wrong character, several missing characters in a row, extra ones at the ends.
const SRT_HL = '1\n00:00:01,000 --> 00:00:03,000\n大家好欢迎收看本其节目\n\n2\n00:00:03,500 --> 00:00:05,000\n嗯今天讲讲历史啊\n\n' +
  '3\n00:00:05,500 --> 00:00:07,000\n他说\n快跑吧\n\n';
const SOURCE_HL = '大家好，欢迎收看本期节目。今天讲讲历史。他说：“快跑吧！”\n';
const ASS = `[Script Info]
ScriptType: v4.00+

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\an8}今天天器很好
Dialogue: 0,0:00:03.50,0:00:05.00,Default,,0,0,0,,我们{\\i1}去公园{\\i0}\\N明天再来
`;
const SRT_TAGS = '1\n00:00:01,000 --> 00:00:03,000\n<i>今天天器很好</i>\n\n2\n00:00:03,500 --> 00:00:05,000\n<font color="#ff0000">我们去公园</font>明天再来\n\n';
const SOURCE_TAGS = '今天天气很好。我们去公园。明天再来。\n';

function write(name, content) {
  const p = path.join(dir, name);
  fs.writeFileSync(p, content);
  return p;
}

before(async () => {
  dir = tempDir('lintora-integrity-');
  app = await launchApp('integrity');
  // These tests type into the edit boxes of rows that are not the current one.
  await app.comfortableList();
});

after(async () => {
  await app?.quit();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const s = () => app.session;
const hidden = (id) => s().execute('return document.getElementById(arguments[0]).hidden;', [id]);
const disabled = (id) => s().execute('return document.getElementById(arguments[0]).disabled;', [id]);
const rowCount = () => s().execute("return document.querySelectorAll('#list .row').length;");

async function takeAlert({ accept = true } = {}) {
  const text = await s().waitFor(() => s().dialogText(), { message: 'an alert', timeout: 15000 });
  if (accept) await s().acceptDialog();
  else await s().dismissDialog();
  return text;
}

function clickLater(css) {
  return s().execute('setTimeout(() => document.querySelector(arguments[0]).click(), 0); return true;', [css]);
}

async function goStep(n) {
  await s().execute(`import('./js/workflow/steps.js').then((m) => m.KV_goStep(${n})); return true;`);
  await s().waitForScript(`!document.getElementById('panel-${n}').hidden`);
}

async function importSubtitle(p) {
  await goStep(1);
  const before = await s().execute("return document.getElementById('sub-count').textContent;");
  await app.stubDialogs({ open: [[p]] });
  await s().execute("document.getElementById('sub-info').dataset.t = 'old'; return true;");
  await s().click('#sub-drop');
  await s().waitForScript("!document.getElementById('sub-next').disabled && !document.getElementById('sub-info').hidden");
  return before;
}

async function importSource(p) {
  await goStep(2);
  await app.stubDialogs({ open: [p] });
  await s().execute("document.getElementById('src-count').textContent = ''; return true;");
  await s().click('#src-drop');
  await s().waitForScript("document.getElementById('src-count').textContent !== ''");
}

async function setPolicy(value) {
  await s().execute(`const e = document.getElementById('opt-punct-policy'); e.value = arguments[0];
    localStorage.setItem('kv-punct-policy', arguments[0]); return true;`, [value]);
}

async function run() {
  await s().click('#btn-run');
  await s().waitFor(async () => {
    const alert = await s().dialogText();
    if (alert) throw new Error(`unexpected alert: ${alert}`);
    return s().execute(`const b = document.getElementById('btn-run');
      return !b.disabled && document.querySelectorAll('#list .row').length > 0 && document.getElementById('progress').hidden;`);
  }, { timeout: 60000, message: 'the review list' });
}

async function check(sub, src, policy = 'keep') {
  await importSubtitle(sub);
  await importSource(src);
  await s().click('#src-next');
  await setPolicy(policy);
  await run();
}

const fixes = () => s().execute("return [...document.querySelectorAll('#list textarea.fix')].map((t) => t.value);");

test('a new subtitle file or script empties the review and disables export until the next check', async () => {
  const a = write('a.srt', SRT_A);
  const b = write('b.srt', SRT_B);
  const src = write('src.txt', SOURCE);
  await s().execute('window.__kvErrors = []; window.addEventListener("error", (e) => window.__kvErrors.push(String(e.message))); return true;');
  await check(a, src);
  assert.equal(await rowCount(), 2);
  await s().click('#al-prev');
  await importSubtitle(b);
  await s().click('#sub-next');
  await s().click('#src-next');
  assert.equal(await rowCount(), 0);
  assert.deepEqual([await hidden('stats'), await hidden('btn-apply-high'), await hidden('legend'), await disabled('al-next')],
    [true, true, true, true]);
  assert.equal(await s().text('#list-empty'), '尚未开始校对');
  await s().execute("document.getElementById('main').scrollTop = 10000; return true;");
  await app.screenshot('stale-after-new-subtitle');
  await run();
  assert.equal(await rowCount(), 1);
  // Another script makes the check stale as well.
  await s().click('#al-prev');
  await importSource(write('src2.txt', `${SOURCE}另外一句。\n`));
  await s().click('#src-next');
  assert.deepEqual([await rowCount(), await hidden('stats'), await disabled('al-next')], [0, true, true]);
  assert.deepEqual(await s().execute('return window.__kvErrors;'), []);
});

test('highlighting shows every difference once, where it is', async () => {
  await check(write('hl.srt', SRT_HL), write('hl.txt', SOURCE_HL), 'source');
  const cells = await s().execute(`return [...document.querySelectorAll('#list .row')].map((row) => ({
    sub: [...row.querySelectorAll('.c-sub [class^="diff-"]')].map((e) => e.className + ':' + e.textContent),
    src: [...row.querySelectorAll('.c-src [class^="diff-"]')].map((e) => e.className + ':' + e.textContent),
    srcText: row.querySelector('.c-src .c-text').textContent }));`);
  // Row 1: a comma is missing right before 欢, and 其 is wrong: both are marked.
  assert.ok(cells[0].sub.includes('diff-i:+，'), JSON.stringify(cells[0]));
  assert.ok(cells[0].sub.includes('diff-r:其'), JSON.stringify(cells[0]));
  assert.ok(cells[0].src.includes('diff-r:期'), JSON.stringify(cells[0]));
  // The source shows each character to be added once, never "+，，".
  assert.equal(cells[0].srcText.includes('+'), false);
  assert.equal(cells[0].srcText.replace(/\s/g, ''), '大家好，欢迎收看本期节目。');
  // Row 2: the extra 嗯 and 啊 are struck in the subtitle and thin markers in the source.
  assert.ok(cells[1].sub.includes('diff-d:嗯'), JSON.stringify(cells[1]));
  assert.ok(cells[1].src.includes('diff-gap:−嗯'), JSON.stringify(cells[1]));
  await s().execute("document.getElementById('legend').scrollIntoView({ block: 'start' }); return true;");
  await app.screenshot('highlighting');
});

test('ASS override tags and SRT tags are never differences and stay in the corrected text and the export', async () => {
  const src = write('tags.txt', SOURCE_TAGS);
  for (const [name, content, want] of [
    ['tags.ass', ASS, ['{\\an8}今天天气很好', '我们{\\i1}去公园{\\i0}\n明天再来']],
    ['tags.srt', SRT_TAGS, ['<i>今天天气很好</i>', '<font color="#ff0000">我们去公园</font>明天再来']],
  ]) {
    await check(write(name, content), src);
    assert.deepEqual(await fixes(), want, name);
    const marks = await s().execute("return [...document.querySelectorAll('#list .c-sub .diff-r, #list .c-sub .diff-d, #list .c-sub .diff-i, #list .c-sub .diff-p')].map((e) => e.textContent);");
    assert.deepEqual(marks, ['器'], name);
    const chips = await s().execute("return [...document.querySelectorAll('#list .conf-chip')].map((e) => e.textContent);");
    assert.deepEqual(chips, ['高置信', '高置信'], name);
    await app.screenshot(`markup-${name.replace('.', '-')}`);
    await s().execute("const t = document.querySelectorAll('#list input.ap')[1]; if (!t.checked) { t.checked = true; t.dispatchEvent(new Event('change', { bubbles: true })); } return true;");
    await s().click('#al-next');
    const out = path.join(dir, `out-${name}`);
    await app.stubDialogs({ save: [out] });
    await s().click('#btn-export-sub');
    await s().waitFor(() => fs.existsSync(out) && fs.statSync(out).size > 0, { message: 'the export' });
    const text = fs.readFileSync(out, 'utf8');
    if (name.endsWith('.ass')) {
      assert.match(text, /\{\\an8\}今天天气很好/);
      assert.match(text, /我们\{\\i1\}去公园\{\\i0\}\\N明天再来/);
    } else {
      assert.match(text, /<i>今天天气很好<\/i>/);
      assert.match(text, /<font color="#ff0000">我们去公园<\/font>明天再来/);
    }
  }
});

test('a PNG named .srt and a program named .txt are refused; the files already loaded stay', async () => {
  const good = write('good.srt', SRT_A);
  await importSubtitle(good);
  assert.equal(await s().text('#sub-count'), '2 条');
  const png = write('pic.srt', Buffer.concat([Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'), Buffer.alloc(64, 7)]));
  await app.stubDialogs({ open: [[png]] });
  await clickLater('#sub-drop');
  assert.equal(await takeAlert(), '不是字幕文件：pic.srt 看起来是二进制文件');
  assert.deepEqual([await s().text('#sub-count'), await disabled('sub-next')], ['2 条', false]);
  await importSource(write('src.txt', SOURCE));
  const count = await s().text('#src-count');
  const prog = path.join(dir, 'ls.txt');
  fs.copyFileSync('/bin/ls', prog);
  await app.stubDialogs({ open: [prog] });
  await clickLater('#src-drop');
  assert.equal(await takeAlert(), '不是文本原文：ls.txt 看起来是二进制文件');
  assert.deepEqual([await s().text('#src-count'), await disabled('src-next')], [count, false]);
  await app.screenshot('binary-refused');
});

test('files dropped together go where they belong, with a notice', async () => {
  await goStep(1);
  const script = write('稿子.md', SOURCE);
  const sub = write('drop.srt', SRT_A);
  await app.dragDrop('drop', [script, sub]);
  await s().waitForScript("!document.getElementById('drop-notice').hidden");
  assert.equal(await s().text('#drop-notice'), '已按内容分开导入 · 字幕：drop.srt；原文：稿子.md');
  assert.equal(await s().text('#sub-count'), '2 条');
  const st = await s().evalAsync("import('./js/workflow/state.js').then(({ state }) => ({ sourceName: state.sourceName, subName: state.subName }))");
  assert.deepEqual(st.value, { sourceName: '稿子.md', subName: 'drop.srt' });
});

test('hand edits: a new check asks first; 全部忽略 asks; the history re-export equals the reviewed export', async () => {
  await check(write('work.srt', SRT_A), write('work.txt', SOURCE));
  // Edit the first row, untick nothing else; then try a new check and decline.
  await s().execute(`const box = document.querySelector('#list textarea.fix'); box.value = '今天天气真好我们去公园';
    box.dispatchEvent(new Event('input', { bubbles: true })); return true;`);
  await clickLater('#btn-run');
  assert.equal(await takeAlert({ accept: false }), '重新校对会丢弃 1 处手动修改');
  assert.equal((await fixes())[0], '今天天气真好我们去公园');
  await clickLater('#btn-ignore-all');
  assert.match(await takeAlert({ accept: false }), /^全部忽略会取消 1 处手动修改的应用/);
  await s().click('#btn-apply-high');
  const ticks = await s().execute("return [...document.querySelectorAll('#list input.ap')].map((t) => t.checked);");
  assert.equal(ticks[0], true);
  // Untick the second row by hand, export, then re-export the history record.
  await s().execute(`const t = document.querySelectorAll('#list input.ap')[1]; t.checked = false;
    t.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
  await s().click('#al-next');
  const first = path.join(dir, 'reviewed.srt');
  await app.stubDialogs({ save: [first] });
  await s().click('#btn-export-sub');
  await s().waitFor(() => fs.existsSync(first), { message: 'the reviewed export' });
  const reviewed = fs.readFileSync(first, 'utf8');
  assert.match(reviewed, /今天天气真好我们去公园/);
  assert.match(reviewed, /明天在来这里看看/);
  await s().waitFor(async () => {
    const r = await app.invoke('kv_history_list');
    return r.ok && r.value.some((m) => m.sub_name === 'work.srt' && m.applied_count === 1);
  }, { message: 'the reviewed record' });
  await s().click('#btn-history');
  await s().waitForScript("document.querySelectorAll('#history-list .hist-row').length > 0");
  await app.screenshot('history-reviewed');
  await s().click('#history-list .hist-row:nth-child(1) [data-act="reexport"]');
  await s().waitForScript("!document.getElementById('panel-4').hidden");
  const again = path.join(dir, 'again.srt');
  await app.stubDialogs({ save: [again] });
  await s().click('#btn-export-sub');
  await s().waitFor(() => fs.existsSync(again), { message: 'the re-export' });
  assert.equal(fs.readFileSync(again, 'utf8'), reviewed);
});

test('the review under each punctuation policy, at the smallest and a large window', async () => {
  const sub = write('policy.srt', SRT_HL);
  const src = write('policy.txt', SOURCE_HL);
  const want = {
    keep: ['大家好欢迎收看本期节目', '今天讲讲历史', '他说\n快跑吧'],
    source: ['大家好，欢迎收看本期节目。', '今天讲讲历史。', '他说：\n“快跑吧！”'],
    space: ['大家好 欢迎收看本期节目', '今天讲讲历史', '他说\n“快跑吧”'],
  };
  for (const policy of ['keep', 'source', 'space']) {
    await check(sub, src, policy);
    assert.deepEqual(await fixes(), want[policy], policy);
    for (const [w, h, tag] of [[900, 620, 'min'], [1600, 1000, 'large']]) {
      await s().setWindowRect({ width: w, height: h });
      // Let the window take its new size and paint before the picture.
      await s().waitFor(() => s().execute('return window.innerWidth;').then((iw) => Math.abs(iw - w) < 40), { message: 'the new size' });
      await new Promise((r) => setTimeout(r, 800));
      await s().execute("document.getElementById('legend').scrollIntoView({ block: 'start' }); return true;");
      await new Promise((r) => setTimeout(r, 300));
      await app.screenshot(`policy-${policy}-${tag}`);
    }
  }
  const stats = await s().execute("return document.getElementById('st-diff').textContent;");
  assert.ok(Number(stats) >= 1);
});
