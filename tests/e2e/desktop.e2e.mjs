// The program as a Linux desktop installs it: the Debian package unpacked into a temporary root,
// started with a subtitle file argument ("Open with"), and later launches handing their files to
// the running window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { App, buildDir, tempDir } from './lib/app.mjs';
import { startDriver } from './lib/webdriver.mjs';

const srt = (lines) => lines.map((t, i) => `${i + 1}\n00:00:0${i + 1},000 --> 00:00:0${i + 1},900\n${t}\n`).join('\n');

let work;
let installed;   // <root>/usr/bin/lintora from the package
let files;
let app;
let env;

// Builds the package with the build's CPack configuration and unpacks it (no change to the machine).
function unpackPackage() {
  const out = path.join(work, 'deb');
  const r = spawnSync('cpack', ['-G', 'DEB', '--config', path.join(buildDir, 'CPackConfig.cmake'), '-B', out], { encoding: 'utf8' });
  assert.equal(r.status, 0, `cpack failed:\n${r.stdout}${r.stderr}`);
  const debs = fs.readdirSync(out).filter((f) => /^lintora_[0-9.]+_amd64\.deb$/.test(f));
  assert.equal(debs.length, 1, `one lintora_<version>_amd64.deb expected in ${fs.readdirSync(out)}`);
  const root = path.join(work, 'root');
  const x = spawnSync('dpkg', ['-x', path.join(out, debs[0]), root], { encoding: 'utf8' });
  assert.equal(x.status, 0, x.stderr);
  return path.join(root, 'usr', 'bin', 'lintora');
}

// A later launch the way a file manager starts it: no --automation, files as arguments.
function launchAgain(args, { cwd = files } = {}) {
  return new Promise((resolve) => {
    const child = spawn(installed, args, { env, cwd, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    // A launch that opened a window of its own would never end.
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.on('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal, stderr }); });
  });
}

const textOf = (id) => app.session.execute('return document.getElementById(arguments[0]).textContent;', [id]);
const activeStep = () => app.session.execute("return document.querySelector('#steps .step.active').dataset.step;");

before(async () => {
  work = tempDir('lintora-desktop-');
  installed = unpackPackage();
  files = path.join(work, 'files');
  fs.mkdirSync(path.join(files, 'folder'), { recursive: true });
  fs.writeFileSync(path.join(files, '第一集 字幕.srt'), srt(['砚川校对字幕', '以原文为准']));
  fs.writeFileSync(path.join(files, 'second.srt'), srt(['一', '二', '三']));
  fs.writeFileSync(path.join(files, 'script.txt'), '砚川校对字幕以原文为准\n');
  fs.writeFileSync(path.join(files, 'folder', 'a.srt'), srt(['甲', '乙', '丙', '丁']));
  fs.writeFileSync(path.join(files, 'folder', 'b.vtt'), 'WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n戊\n');

  // The first launch stays the one window later launches hand their files to, although the
  // driver starts it with --automation.
  env = {
    ...process.env,
    XDG_DATA_HOME: tempDir('lintora-data-'),
    NO_AT_BRIDGE: '1',
    LANG: process.env.LANG || 'C.UTF-8',
    LINTORA_UNIQUE_UNDER_AUTOMATION: '1',
  };
  const driver = await startDriver({ env, log: !!process.env.LINTORA_E2E_LOG });
  let session;
  try {
    session = await driver.newSession({ binary: installed, args: ['--automation', path.join(files, '第一集 字幕.srt')] });
  } catch (e) {
    await driver.stop();
    throw e;
  }
  app = new App({ name: 'desktop', dataHome: env.XDG_DATA_HOME, driver, session });
  await app.ready();
});

after(async () => {
  await app?.quit();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

test('the installed program imports the subtitle file it was started with', async () => {
  const s = app.session;
  await s.waitForScript("!document.getElementById('sub-info').hidden", { timeout: 15000 });
  assert.equal(await textOf('sub-count'), '2 条');
  assert.equal(await textOf('sub-format'), 'SRT');
  assert.equal(await activeStep(), '1');
  assert.equal(await s.execute("return document.getElementById('sub-next').disabled;"), false);
  await app.screenshot('opened-with-a-subtitle-file');
});

test('a second launch hands a subtitle and a script to the running window and ends', async () => {
  const s = app.session;
  // A relative path (against the second launch's own folder) and a file:// address.
  const r = await launchAgain(['second.srt', pathToFileURL(path.join(files, 'script.txt')).href]);
  assert.equal(r.signal, null, `the second launch did not end: ${r.stderr}`);
  assert.equal(r.code, 0, r.stderr);
  await s.waitForScript("!document.getElementById('src-info').hidden", { timeout: 15000 });
  assert.equal(await activeStep(), '2');
  assert.equal(await textOf('src-count'), '11 字符');
  await s.waitForScript("document.getElementById('sub-count').textContent === '3 条'");
  await app.screenshot('second-launch-handed-over');
});

test('a launch with a folder imports its subtitle files as one batch', async () => {
  const s = app.session;
  const r = await launchAgain([path.join(files, 'folder')]);
  assert.equal(r.code, 0, r.stderr);
  await s.waitForScript("document.getElementById('sub-count').textContent === '4 条'", { timeout: 15000 });
  assert.equal(await activeStep(), '1');
  // Two files: the batch-export button shows.
  assert.equal(await s.execute("return document.getElementById('btn-export-all').hidden;"), false);
});

test('unknown options still end a launch with a message, and nothing reaches the window', async () => {
  const r = await launchAgain(['--frobnicate', 'second.srt']);
  assert.equal(r.code, 2);
  assert.match(r.stderr, /unknown option --frobnicate/);
  assert.equal(await textOf('sub-count'), '4 条');
});
