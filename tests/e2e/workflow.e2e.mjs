// The window and the page's workflow in the real program: start-up, window, imports, policy, storage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { launchApp, tempDir, appBinary, dragSourceBinary, appVersion } from './lib/app.mjs';

const SRT = '1\n00:00:01,000 --> 00:00:02,500\n砚川校对字幕\n\n2\n00:00:03,000 --> 00:00:04,000\n以原文为准\n';
// "砚川校对字幕以原文为准。\n第二行 测试" in GBK: 17 characters that are not white space.
const GBK_SOURCE = Buffer.from('d1e2b4a8d0a3b6d4d7d6c4bbd2d4d4adcec4ceaad7bca1a30ab5dab6fed0d020b2e2cad4', 'hex');

let app;
let files;

before(async () => {
  files = tempDir('lintora-files-');
  fs.writeFileSync(path.join(files, 'good.srt'), SRT);
  fs.writeFileSync(path.join(files, 'second.srt'), SRT);
  fs.writeFileSync(path.join(files, 'empty.srt'), '');
  // A folder with a subtitle's name cannot be read as a file: the parser fails on it.
  fs.mkdirSync(path.join(files, 'broken.srt'));
  fs.writeFileSync(path.join(files, 'source-gbk.txt'), GBK_SOURCE);
  fs.writeFileSync(path.join(files, 'source-utf8.txt'), '原 文\n');
  app = await launchApp('workflow');
});

after(async () => {
  await app?.quit();
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

// textContent, not the WebDriver's rendered text: a panel fading in counts as invisible there.
const textOf = (id) => app.session.execute('return document.getElementById(arguments[0]).textContent;', [id]);
const visible = (id) => `(() => { const e = document.getElementById('${id}'); return !!e && !e.hidden && e.offsetParent !== null; })()`;

test('start-up shows the version and the first step', async () => {
  const s = app.session;
  await s.waitForScript(`document.getElementById('ver-tag').textContent === 'v${appVersion}'`);
  assert.equal(await s.title(), '砚川·校对字幕');
  assert.equal(await s.url(), 'lintora://app/index.html');
  assert.equal(await s.execute("return document.querySelector('#steps .step.active').dataset.step;"), '1');
  assert.equal(await s.execute(`return ${visible('panel-1')} && !${visible('panel-2')};`), true);
  assert.equal(await s.execute("return document.getElementById('sub-next').disabled;"), true);
  await app.screenshot('start-up');
});

test('the window opens centred at 1080 x 720 and keeps its minimum size of 900 x 620', async () => {
  const s = app.session;
  const rect = await s.getWindowRect();
  assert.equal(rect.width, 1080);
  assert.equal(rect.height, 720);
  // Centred on the screen (Xvfb has no window manager, so no frame is added).
  const screen = await s.execute('return [window.screen.width, window.screen.height];');
  assert.equal(rect.x, Math.round((screen[0] - 1080) / 2));
  assert.equal(rect.y, Math.round((screen[1] - 720) / 2));
  await s.setWindowRect({ width: 600, height: 400 });
  const small = await s.waitFor(async () => {
    const r = await s.getWindowRect();
    return r.width !== 1080 || r.height !== 720 ? r : null;
  }, { timeout: 3000 }).catch(() => s.getWindowRect());
  assert.ok(small.width >= 900, `width ${small.width}`);
  assert.ok(small.height >= 620, `height ${small.height}`);
  await app.screenshot('minimum-size');
  await s.setWindowRect({ width: 1080, height: 720 });
});

test('three subtitle files, one broken and one empty, give a batch of one without a message', async () => {
  const s = app.session;
  const probe = await app.invoke('kv_parse_subtitle', { path: path.join(files, 'good.srt') });
  assert.ok(probe.ok, `kv_parse_subtitle: ${probe.error}`);
  await app.stubDialogs({
    open: [[path.join(files, 'good.srt'), path.join(files, 'broken.srt'), path.join(files, 'empty.srt')]],
  });
  await s.click('#sub-drop');
  await s.waitForScript(visible('sub-info'));
  assert.equal(await textOf('sub-count'), '2 条');
  assert.equal(await textOf('sub-format'), 'SRT');
  assert.equal(await textOf('sub-encoding'), 'UTF-8');
  assert.equal(await s.dialogText(), null);
  assert.equal(await s.execute("return document.getElementById('batch-bar').hidden;"), true);
  assert.equal(await s.execute("return document.getElementById('btn-export-all').hidden;"), true);
  assert.equal(await s.execute("return document.getElementById('sub-next').disabled;"), false);
  const calls = await s.execute('return window.__KV_TEST__.openCalls;');
  assert.equal(calls.length, 1);
  assert.equal(calls[0].multiple, true);
  // Every subtitle kind together comes first, so no subtitle file is hidden when the dialog opens.
  assert.deepEqual(calls[0].filters.map((f) => f.name),
    ['字幕文件 (*.srt *.ass *.ssa *.vtt *.txt)', '.SRT', '.ASS', '.SSA', '.VTT', '.TXT', '所有文件']);
  assert.deepEqual(calls[0].filters[0].extensions, ['srt', 'ass', 'ssa', 'vtt', 'txt']);
  await app.screenshot('subtitle-imported');
});

test('two usable files make a batch with chips and switching', async () => {
  const s = app.session;
  await app.stubDialogs({ open: [[path.join(files, 'good.srt'), path.join(files, 'second.srt')]] });
  await s.click('#sub-drop');
  await s.waitForScript("!document.getElementById('batch-bar').hidden");
  assert.equal(await s.execute("return document.querySelectorAll('#batch-bar .chip').length;"), 2);
  assert.equal(await s.execute("return document.getElementById('btn-export-all').hidden;"), false);
  assert.match(await s.execute("return document.querySelector('#batch-bar .chip.on').textContent;"), /^1\. good\.srt未校对$/);
  await s.execute("document.querySelector('#batch-bar [data-k=\"1\"]').click(); return true;");
  await s.waitForScript("document.querySelector('#batch-bar .chip.on').dataset.k === '1'");
  assert.equal(await textOf('sub-count'), '2 条');
});

test('files dragged onto the window arrive with their absolute paths', { skip: !fs.existsSync(dragSourceBinary) }, async () => {
  const s = app.session;
  await app.dragDrop('drop', [path.join(files, 'good.srt')]);
  await s.waitForScript("document.getElementById('batch-bar').hidden");
  await s.execute(`window.__kvDrops = [];
    window.__KV_SHELL__.onDragDropEvent((e) => window.__kvDrops.push([e.type, e.paths]));
    return true;`);
  // Two files make a batch: the chip bar shows only if both arrived.
  assert.equal(await app.dragFiles([path.join(files, 'good.srt'), path.join(files, 'second.srt')]), true);
  await s.waitForScript("!document.getElementById('batch-bar').hidden");
  const events = await s.execute('return window.__kvDrops;');
  assert.deepEqual(events.at(-1), ['drop', [path.join(files, 'good.srt'), path.join(files, 'second.srt')]]);
  assert.equal(events[0][0], 'over');
  assert.equal(await s.execute('return location.href;'), 'lintora://app/index.html');
  await app.screenshot('dropped-on-window');
});

test('a window drop on step 1 imports every dropped file as subtitles', async () => {
  const s = app.session;
  await app.dragDrop('over');
  assert.equal(await s.execute("return document.getElementById('sub-drop').classList.contains('dragover');"), true);
  await app.screenshot('drag-over');
  await app.dragDrop('leave');
  assert.equal(await s.execute("return document.getElementById('sub-drop').classList.contains('dragover');"), false);
  await app.dragDrop('drop', [path.join(files, 'good.srt')]);
  await s.waitForScript("document.getElementById('batch-bar').hidden");
  await s.click('#sub-next');
  await s.waitForScript(visible('panel-2'));
  assert.equal(await s.execute("return document.querySelector('#steps .step.done').dataset.step;"), '1');
  assert.equal(await s.execute("return document.querySelector('#steps .step-line.done').dataset.line;"), '1');
});

test('a GBK source shows its encoding and character count', async () => {
  const s = app.session;
  const probe = await app.invoke('kv_parse_source', { path: path.join(files, 'source-gbk.txt') });
  if (!probe.ok || probe.value.encoding !== 'GBK/GB18030') {
    assert.fail(`the GBK decoder is not in place: ${JSON.stringify(probe)}`);
  }
  await app.stubDialogs({ open: [path.join(files, 'source-gbk.txt')] });
  await s.click('#src-drop');
  await s.waitForScript(visible('src-info'));
  assert.equal(await textOf('src-encoding'), 'GBK/GB18030');
  assert.equal(await textOf('src-count'), '17 字符');
  assert.equal(await s.execute("return document.getElementById('src-next').disabled;"), false);
  const calls = await s.execute('return window.__KV_TEST__.openCalls;');
  const last = calls[calls.length - 1];
  assert.equal(last.multiple, false);
  assert.deepEqual(last.filters.map((f) => f.name), ['原文文件 (*.txt *.md *.markdown *.docx)', '.TXT', '.MD', '.MARKDOWN', '.DOCX', '所有文件']);
  await app.screenshot('source-imported');
});

test('a failing source import says so and keeps the state', async () => {
  const s = app.session;
  await app.stubDialogs({ open: [path.join(files, 'missing.txt')] });
  await s.click('#src-drop');
  const text = await s.waitFor(() => s.dialogText(), { message: 'the alert' });
  // Said in Chinese with the file's name; the system's own words on the detail line.
  assert.match(text, /^导入原文失败：读取原文失败：文件不存在（missing\.txt）\n详情：读取原文失败：No such file or directory \(os error 2\)$/);
  await s.acceptDialog();
  assert.equal(await textOf('src-count'), '17 字符');
});

test('a window drop on step 2 takes the first path as the source; on step 3 dropped subtitles become the batch and the line says so', async () => {
  const s = app.session;
  await app.dragDrop('drop', [path.join(files, 'source-utf8.txt'), path.join(files, 'source-gbk.txt')]);
  await s.waitForScript("document.getElementById('src-count').textContent === '2 字符'");
  assert.equal(await textOf('src-encoding'), 'UTF-8');
  await s.click('#src-next');
  await s.waitForScript(visible('panel-3'));
  assert.equal(await s.execute("return document.querySelectorAll('#steps .step.done').length;"), 2);
  await app.dragDrop('drop', [path.join(files, 'good.srt'), path.join(files, 'second.srt')]);
  await s.waitForScript("!document.getElementById('drop-notice').hidden", { timeout: 10000 });
  assert.match(await textOf('drop-notice'), /^已导入字幕：good\.srt、second\.srt，请重新校对$/);
  assert.equal(await s.execute("return document.getElementById('batch-bar').hidden;"), false);
  assert.equal(await s.execute("return document.querySelector('#steps .step.active').dataset.step;"), '3');
  assert.equal(await s.dialogText(), null);
  await app.screenshot('step-3');
  await s.click('#al-prev');
  await s.waitForScript(visible('panel-2'));
});

test('folder import takes every subtitle file of the folder; an empty folder says so', async () => {
  const s = app.session;
  const folder = path.join(files, 'season');
  const empty = path.join(files, 'nothing-here');
  fs.mkdirSync(folder);
  fs.mkdirSync(empty);
  fs.writeFileSync(path.join(folder, 'e01.srt'), SRT);
  fs.writeFileSync(path.join(folder, 'e02.srt'), SRT);
  fs.writeFileSync(path.join(folder, 'notes.docx'), 'x');
  const step = await s.execute('return document.querySelector("#steps .step.active").dataset.step;');
  await app.stubDialogs({ open: [folder, empty] });
  await s.execute("document.getElementById('btn-scan-folder').click(); return true;");
  const text = await s.waitFor(() => s.dialogText(), { message: 'the folder alert' });
  assert.equal(text, '已从文件夹批量导入 2 个字幕文件，可逐份校对并批量导出');
  await s.acceptDialog();
  const calls = await s.execute('return window.__KV_TEST__.openCalls;');
  assert.equal(calls.at(-1).directory, true);
  assert.equal(await s.execute("return document.querySelectorAll('#batch-bar .chip').length;"), 2);
  assert.equal(await s.execute('return document.querySelector("#steps .step.active").dataset.step;'), step);
  await s.execute("document.getElementById('btn-scan-folder').click(); return true;");
  assert.equal(await s.waitFor(() => s.dialogText(), { message: 'the empty-folder alert' }),
    '该文件夹中没有找到字幕文件（支持 srt / ass / ssa / vtt / txt）');
  await s.acceptDialog();
  assert.equal(await s.execute("return document.querySelectorAll('#batch-bar .chip').length;"), 2);
});

test('the bridge rejects with the plain message text and answers unknown commands', async () => {
  const s = app.session;
  const missing = await s.evalAsync(
    "window.__KV_SHELL__.invoke('kv_parse_subtitle', {}).then(() => 'resolved', (e) => typeof e + ':' + e)");
  assert.equal(missing.value, 'string:command kv_parse_subtitle missing required key path');
  const unknown = await app.invoke('KV_APP_VERSION', {});
  assert.equal(unknown.ok, false);
  const unlisten = await s.evalAsync("window.__KV_SHELL__.listen('align-progress', () => {}).then((f) => typeof f)");
  assert.equal(unlisten.value, 'function');
});

test('an online-service command answers from a worker while page calls go on', async () => {
  const s = app.session;
  // The service host is unreachable here: the call must end in a plain message, and a
  // synchronous call made meanwhile must not wait for it.
  const outcome = await s.evalAsync(`(async () => {
    const slow = window.__KV_SHELL__.invoke('kv_check_update', {}).then(
      (v) => ({ ok: true, v }), (e) => ({ ok: false, type: typeof e, e }));
    const version = await window.__KV_SHELL__.invoke('kv_app_version', {});
    return { version, slow: await slow };
  })()`);
  assert.equal(outcome.ok, true, outcome.error);
  assert.equal(outcome.value.version, appVersion);
  if (!outcome.value.slow.ok) assert.equal(outcome.value.slow.type, 'string');
});

test('release builds block the context menu and developer shortcuts', async () => {
  const s = app.session;
  const release = await s.execute('return window.__KV_SHELL__.release;');
  const prevented = await s.execute(`
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(menu);
    const key = new KeyboardEvent('keydown', { key: 'F12', bubbles: true, cancelable: true });
    document.body.dispatchEvent(key);
    return [menu.defaultPrevented, key.defaultPrevented];`);
  assert.deepEqual(prevented, [release, release]);
});

test('the page policy refuses inline script and foreign navigation', async () => {
  const s = app.session;
  const outcome = await s.executeAsync(`
    const done = arguments[arguments.length - 1];
    let violation = null;
    let policy = null;
    document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; policy = e.originalPolicy; }, { once: true });
    const el = document.createElement('script');
    el.textContent = 'window.__kvInlineRan = true;';
    document.body.appendChild(el);
    setTimeout(() => done({ ran: window.__kvInlineRan === true, violation, policy }), 300);`);
  assert.equal(outcome.ran, false);
  assert.match(String(outcome.violation), /^script-src/);
  // The policy the page runs under, as the refusal reports it: media elements alone may load local
  // files (the programme's media folder), everything else stays the page's own.
  assert.equal(outcome.policy,
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; media-src file:");
  await s.execute("location.href = 'https://example.com/'; return true;");
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await s.url(), 'lintora://app/index.html');
  assert.equal(await s.execute('return !!window.__KV_SHELL__;'), true);
});

test('the word dictionary in local storage survives a restart', async () => {
  const s = app.session;
  const dict = JSON.stringify([['在线', '在现'], ['校队', '校对']]);
  await s.execute("localStorage.setItem('kv-word-dict', arguments[0]); return true;", [dict]);
  await app.restart();
  assert.equal(await app.session.execute("return localStorage.getItem('kv-word-dict');"), dict);
  assert.ok(fs.existsSync(path.join(app.dataHome, 'com.koravex.lintora')));
  await app.screenshot('after-restart');
});

test('set-up failure ends the program with its message; options other than --automation are refused', () => {
  const home = tempDir('lintora-badhome-');
  try {
    const blocker = path.join(home, 'share');
    fs.writeFileSync(blocker, 'not a folder');
    const bad = spawnSync(appBinary, [], { env: { ...process.env, XDG_DATA_HOME: blocker }, encoding: 'utf8', timeout: 20000 });
    assert.equal(bad.status, 1);
    assert.equal(bad.stderr.trim(), '创建配置目录失败：Not a directory (os error 20)');
    const option = spawnSync(appBinary, ['--devtools'], { env: { ...process.env, XDG_DATA_HOME: home }, encoding: 'utf8', timeout: 20000 });
    assert.equal(option.status, 2);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});
