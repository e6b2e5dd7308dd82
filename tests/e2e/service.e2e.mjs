// The dialogs beside the workflow in the real program, built against the loopback test service:
// version tag, update toast and dialog, download failures, changelog, feedback, reviews, policy.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import https from 'node:https';
import { spawn, execFileSync } from 'node:child_process';

const here = path.dirname(new URL(import.meta.url).pathname);
const repo = path.resolve(here, '..', '..');
const port = Number(process.env.LINTORA_E2E_SERVICE_PORT || 38471);
const buildRoot = path.resolve(repo, process.env.BUILD_DIR || 'build');
const svcBuild = path.resolve(process.env.LINTORA_SERVICE_BUILD || path.join(buildRoot, 'e2e-service'));

let app;
let lib;
let service;
let work;

const visible = (id) => `(() => { const e = document.getElementById('${id}'); return !!e && !e.hidden && e.getClientRects().length > 0; })()`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A request to the test service's control endpoints.
function control(method, pathAndQuery) {
  const ca = fs.readFileSync(path.join(svcBuild, 'pki', 'ca.pem'));
  return new Promise((resolve, reject) => {
    const req = https.request({ host: '127.0.0.1', port, method, path: pathAndQuery, ca }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve(JSON.parse(body)));
    });
    req.on('error', reject);
    req.end();
  });
}
const setMode = (m) => control('POST', `/_mode?set=${m}`);
const serviceLog = () => control('GET', '/_log');

// Answers the native save dialog of the installer download: a path, or null to cancel.
function answerSaveDialog(target) {
  const id = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^保存文件$'], { timeout: 20000 })
    .toString().trim().split('\n')[0];
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  if (target === null) {
    execFileSync('xdotool', ['key', '--clearmodifiers', 'Escape']);
    return;
  }
  execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+a']);
  execFileSync('xdotool', ['type', '--delay', '5', target]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'Return']);
}

async function text(id) {
  return app.session.execute(`return document.getElementById('${id}').textContent;`);
}

before(async () => {
  execFileSync('bash', [path.join(here, 'service_build.sh'), svcBuild, String(port)], { stdio: ['ignore', 'ignore', 'inherit'] });
  work = fs.mkdtempSync('/tmp/lintora-service-e2e-');
  const installer = path.join(work, 'installer.exe');
  execFileSync('python3', [path.join(repo, 'tests/service/make_test_pe.py'), installer]);
  service = spawn('python3', [path.join(repo, 'tests/service/test_service.py'),
    '--cert', path.join(svcBuild, 'pki', 'server.pem'), '--key', path.join(svcBuild, 'pki', 'server.key'),
    '--port', String(port), '--idle-timeout', '600', '--installer', installer, '--mode', 'ok'],
  { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    let out = '';
    service.stdout.on('data', (c) => {
      out += c;
      if (out.includes('LINTORA-TEST-SERVICE PORT')) resolve();
    });
    service.on('exit', (code) => reject(new Error(`test service ended (${code})`)));
  });
  process.env.LINTORA_BINARY = path.join(svcBuild, 'src', 'shell', 'lintora');
  lib = await import('./lib/app.mjs');
  app = await lib.launchApp('service');
});

after(async () => {
  await app?.quit();
  service?.kill();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

test('the silent check marks the version tag and shows the toast with the latest entry', async () => {
  const s = app.session;
  await s.waitForScript(visible('update-toast'), { timeout: 30000 });
  assert.equal(await text('ver-tag'), `v${lib.appVersion}`);
  assert.equal(await s.execute("return document.getElementById('ver-tag').className;"), 'ver-tag warn');
  assert.equal(await s.execute("return document.getElementById('ver-tag').title;"),
    `砚川·校对字幕 v${lib.appVersion} build1024 stable .exe（云端 v1.0.0）`);
  assert.equal(await text('ut-title'), '发现新版本 v1.0.0');
  assert.equal(await text('ut-sub'), `当前 v${lib.appVersion}，点击查看更新内容`);
  assert.equal(await text('ut-cl'), 'v1.0.0 · 正式版· 更快的对齐· 修复导出');
  await app.screenshot('update-toast');
});

test('a dismissed toast stays away; the manual check opens the update dialog', async () => {
  const s = app.session;
  await s.click('#ut-close');
  await s.waitForScript(`!${visible('update-toast')}`);
  assert.equal(await s.execute("return sessionStorage.getItem('ut-dismissed');"), '1');
  assert.equal(await s.execute(`return ${visible('update-modal')};`), false, 'the close button only dismisses');
  await s.click('#btn-check-update');
  await s.waitForScript(visible('update-modal'));
  assert.equal(await text('up-title'), '发现新版本');
  assert.equal(await text('up-info'), `当前 v${lib.appVersion} → 最新 v1.0.0`);
  assert.deepEqual(await s.execute("return [...document.querySelectorAll('#up-cl .cl-ver, #up-cl .cl-title, #up-cl li')].map((e) => e.textContent);"),
    ['v1.0.0 · 2026-12-01', '正式版', '更快的对齐', '修复导出']);
  assert.deepEqual(await s.execute("const b = document.getElementById('up-go'); return [b.hidden, b.disabled, b.textContent];"), [false, false, '立即更新']);
  await sleep(300);
  assert.equal(await s.execute(`return ${visible('update-toast')};`), false, 'a later check does not bring the toast back');
  await app.screenshot('update-dialog');
});

test('download: a second press waits, a cancel is silent, a failure and a refused launch are reported', async () => {
  const s = app.session;
  // Cancel: the native save dialog is closed; nothing is said.
  await s.click('#up-go');
  await s.waitForScript("document.getElementById('up-go').textContent === '下载中…' && document.getElementById('up-go').disabled");
  const second = await s.evalAsync("import('./js/service/service.js').then((m) => m.doUpdate()).then(() => document.getElementById('up-go').textContent)");
  assert.deepEqual(second, { ok: true, value: '下载中…' });
  answerSaveDialog(null);
  await s.waitForScript("document.getElementById('up-go').textContent === '立即更新' && !document.getElementById('up-go').disabled");
  assert.equal(await text('up-err'), '');
  const downloads = (await serviceLog()).filter((e) => e.path === '/download/KV_lintora/lintora.exe').length;
  assert.equal(downloads, 0, 'a cancelled save dialog downloads nothing');

  // Not found.
  await setMode('status404');
  await s.click('#up-go');
  answerSaveDialog(path.join(work, 'setup-404.exe'));
  await s.waitForScript("document.getElementById('up-err').textContent !== ''", { timeout: 20000 });
  assert.equal(await text('up-err'), '更新失败：下载失败：HTTP 404 Not Found');
  assert.deepEqual(await s.execute("const b = document.getElementById('up-go'); return [b.disabled, b.textContent];"), [false, '立即更新']);
  await app.screenshot('update-download-failed');

  // Downloaded, but the unsigned installer is never started and the program keeps running.
  await setMode('ok');
  const target = path.join(work, 'setup-ok.exe');
  await s.click('#up-go');
  answerSaveDialog(target);
  await s.waitForScript("document.getElementById('up-err').textContent.startsWith('更新失败：启动安装程序失败：')", { timeout: 20000 });
  assert.ok(fs.existsSync(target));
  assert.deepEqual(await s.execute("const b = document.getElementById('up-go'); return [b.disabled, b.textContent];"), [false, '立即更新']);
  await s.click('#up-later');
  await s.waitForScript(`!${visible('update-modal')}`);
});

test('manual checks: same version, a failing service', async () => {
  const s = app.session;
  await setMode('same-version');
  await s.click('#btn-check-update');
  await s.waitForScript(`${visible('update-modal')} && document.getElementById('up-title').textContent === '已是最新版本'`);
  assert.equal(await text('up-info'), `当前版本 v${lib.appVersion}，已是最新版本。`);
  assert.equal(await s.execute("return document.getElementById('up-go').hidden;"), true);
  assert.equal(await text('up-cl'), '');
  // The tag compares the version texts: 0.9.1.0 is not written as 0.9.1.
  assert.equal(await s.execute("return document.getElementById('ver-tag').className;"), 'ver-tag warn');
  await s.click('#up-later');

  await setMode('fail-msg');
  await s.click('#btn-check-update');
  await s.waitForScript(`${visible('update-modal')} && document.getElementById('up-err').textContent !== ''`);
  assert.equal(await text('up-err'), '检查更新失败：服务维护中，请稍后再试');
  assert.equal(await text('up-info'), '');
  assert.equal(await s.execute("return document.getElementById('up-go').hidden;"), true);
  await app.screenshot('update-check-failed');
  await s.execute("document.getElementById('update-modal').click(); return true;");
  await s.waitForScript(`!${visible('update-modal')}`);
});

test('changelog dialog: from the footer and the version tag; empty and failing', async () => {
  const s = app.session;
  await setMode('ok');
  await s.click('#btn-changelog');
  await s.waitForScript(visible('changelog-modal'));
  // The last check (same version) had a changelog, so the box shows its first entry.
  assert.deepEqual(await s.execute("return [...document.querySelectorAll('#cl-box .cl-ver, #cl-box .cl-title, #cl-box li')].map((e) => e.textContent);"),
    ['v1.0.0 · 2026-12-01', '正式版', '更快的对齐', '修复导出']);
  assert.equal(await text('cl-err'), '');
  await app.screenshot('changelog-dialog');
  await s.click('#cl-close');
  await s.waitForScript(`!${visible('changelog-modal')}`);

  // A check without a changelog leaves nothing to show: the dialog asks the service again.
  await setMode('no-tool');
  await s.click('#btn-check-update');
  await s.waitForScript(visible('update-modal'));
  await s.click('#up-later');
  await s.click('#ver-tag');
  await s.waitForScript(`${visible('changelog-modal')} && document.getElementById('cl-err').textContent !== ''`);
  assert.equal(await text('cl-err'), '更新日志获取失败：暂无更新日志');
  await s.click('#cl-close');
  await setMode('fail-msg');
  await s.click('#btn-changelog');
  await s.waitForScript(`${visible('changelog-modal')} && document.getElementById('cl-err').textContent.includes('服务维护中')`);
  assert.equal(await text('cl-err'), '更新日志获取失败：服务维护中，请稍后再试');
  await s.click('#cl-close');
  await setMode('ok');
});

test('feedback: checks, success with the local history, failure inside the dialog', async () => {
  const s = app.session;
  await s.click('#btn-feedback');
  await s.waitForScript(visible('feedback-modal'));
  assert.equal(await text('fb-list'), '还没有提交过反馈，你的第一条反馈对我们非常重要。');
  await s.type('#fb-content', '     ');
  await s.click('#fb-submit');
  assert.equal(await text('fb-err'), '请填写详细内容');
  await s.execute("document.getElementById('fb-content').value = '四个字啊'; return true;");
  await s.click('#fb-submit');
  assert.equal(await text('fb-err'), '详细内容至少 5 个字');
  await s.execute("document.getElementById('fb-content').value = '  导出按钮<b>很好</b>用  '; return true;");
  await s.execute("const c = document.getElementById('fb-category'); c.value = '问题反馈'; return true;");
  await s.type('#fb-contact', 'me@example.invalid');
  await s.click('#fb-submit');
  assert.equal(await s.waitFor(() => s.dialogText()), '反馈已提交成功，感谢你的宝贵意见！');
  await s.acceptDialog();
  await s.waitForScript(`!${visible('feedback-modal')}`);
  const posted = (await serviceLog()).filter((e) => e.method === 'POST').at(-1);
  assert.equal(posted.body, new URLSearchParams({ action: 'feedback', category: '问题反馈', title: '',
    content: '导出按钮<b>很好</b>用', contact: 'me@example.invalid', priority: '1' }).toString());
  const stored = JSON.parse(await s.execute("return localStorage.getItem('kv-feedback-history');"));
  assert.equal(stored.length, 1);
  assert.deepEqual([stored[0].category, stored[0].content], ['问题反馈', '导出按钮<b>很好</b>用']);

  await s.click('#btn-feedback');
  await s.waitForScript(visible('feedback-modal'));
  assert.equal(await s.execute("return document.getElementById('fb-content').value + '|' + document.getElementById('fb-category').value;"), '|功能建议');
  assert.equal(await text('fb-count'), '（共 1 条）');
  assert.match(await text('fb-list'), /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d · 问题反馈导出按钮<b>很好<\/b>用$/);
  await setMode('fail-msg');
  await s.type('#fb-content', '第二条反馈的内容');
  await s.click('#fb-submit');
  await s.waitForScript("document.getElementById('fb-err').textContent !== ''");
  assert.equal(await text('fb-err'), '服务维护中，请稍后再试');
  assert.equal(await s.execute(`return ${visible('feedback-modal')};`), true);
  assert.deepEqual(await s.execute("const b = document.getElementById('fb-submit'); return [b.disabled, b.textContent];"), [false, '提交反馈']);
  assert.equal(await text('fb-count'), '（共 1 条）');
  await app.screenshot('feedback-dialog');
  await s.click('#fb-cancel');
  await setMode('ok');
});

test('reviews: average with stars, escaped names and comments, failure text', async () => {
  const s = app.session;
  await s.click('#btn-review');
  await s.waitForScript(`${visible('review-modal')} && document.querySelectorAll('#rv-list .rv-card').length === 2`);
  assert.deepEqual(await s.execute("return [...document.querySelectorAll('#rv-summary > *')].map((e) => e.textContent);"),
    ['4.5', '★★★★★', '共 2 条公开评价']);
  const cards = await s.execute(`return [...document.querySelectorAll('#rv-list .rv-card')].map((c) => [
    c.querySelector('.rv-stars').textContent, c.querySelector('.rv-user').textContent, c.querySelector('.rv-env').textContent,
    c.querySelector('.rv-date').textContent, c.querySelector('.rv-comment').textContent, c.querySelectorAll('.rv-user *').length]);`);
  assert.deepEqual(cards, [
    ['★★★★★', '小林', '浏览器版 v0.9.1', '2026-12-01', '好用', 0],
    ['★★★★☆', '<b>x</b>', '浏览器版 v0.9.0', '2026-11-30', '还行 & 不错', 0],
  ]);
  const asked = (await serviceLog()).filter((e) => e.query.startsWith('action=reviews')).at(-1);
  assert.equal(asked.query, 'action=reviews&key=KV_lintora');
  await app.screenshot('review-dialog');
  await s.click('#rv-close');
  await setMode('fail-msg');
  await s.click('#btn-review');
  await s.waitForScript("document.getElementById('rv-summary').textContent.startsWith('评价加载失败：')");
  assert.equal(await text('rv-summary'), '评价加载失败：服务维护中，请稍后再试');
  await s.execute("document.getElementById('review-modal').click(); return true;");
  await s.waitForScript(`!${visible('review-modal')}`);
  await setMode('ok');
});

test('policy dialog: four tabs, the chosen tab is kept', async () => {
  const s = app.session;
  await s.click('#btn-legal');
  await s.waitForScript(visible('policy-modal'));
  assert.equal(await s.execute("return document.querySelector('#lg-tabs .on').dataset.tab;"), 'terms');
  assert.equal(await s.execute("return document.querySelector('#lg-body .lg-title').textContent;"), '用户协议');
  await s.click('#lg-tabs [data-tab="disclaimer"]');
  assert.deepEqual(await s.execute("return [...document.querySelectorAll('#lg-body .lg-item-title')].map((e) => e.textContent);"),
    ['工具性质', '发布前复核', '内容责任', '成果备份']);
  assert.equal(await s.execute("return document.querySelectorAll('#lg-body .lg-link').length;"), 4);
  await app.screenshot('policy-dialog');
  await s.click('#lg-close');
  await s.click('#btn-legal');
  await s.waitForScript(visible('policy-modal'));
  assert.equal(await s.execute("return document.querySelector('#lg-tabs .on').dataset.tab;"), 'disclaimer');
  await s.click('#lg-close');
});

test('support mail: the mailto link, and the mailbox in an alert when it cannot be opened', async () => {
  const s = app.session;
  // The mailbox comes from the build's generated settings module, not from the page's fallback.
  assert.deepEqual(await s.evalAsync("import('./js/bridge/config.js').then((m) => m.KV_CONFIG.supportMail)"),
    { ok: true, value: 'support@lintora.invalid' });
  // The page's own settings read that module too (a relative import from the joined page script).
  const version = await s.evalAsync("import('./js/bridge/config.js').then((m) => m.KV_CONFIG.version)");
  assert.ok(version.ok && version.value, 'config.js holds the version');
  assert.deepEqual(await s.evalAsync("import('./js/bridge/settings.js').then((m) => m.KV_settings()).then((c) => c.version)"), version);
  await s.execute(`const shell = window.__KV_SHELL__; const real = shell.invoke.bind(shell);
    window.__kvUrls = [];
    shell.invoke = (name, args) => {
      if (name === 'kv_open_url') { window.__kvUrls.push(args.url); return Promise.reject('打开浏览器失败：test'); }
      return real(name, args);
    };
    return true;`);
  await s.execute("document.getElementById('btn-support').click(); return true;");
  assert.equal(await s.waitFor(() => s.dialogText()), '请发送邮件至 support@lintora.invalid（专属技术支持通道）');
  await s.acceptDialog();
  assert.deepEqual(await s.execute('return window.__kvUrls;'),
    [`mailto:support@lintora.invalid?subject=${encodeURIComponent('【专属技术支持】砚川·校对字幕')}`]);
});
