// Launches the built program through WebKitWebDriver with a private data folder, and the helpers
// the end-to-end tests share: page readiness, stubbed native dialogs, screenshots, restart.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDriver } from './webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..', '..');
export const buildDir = path.resolve(repoRoot, process.env.BUILD_DIR || 'build');
export const appBinary = process.env.LINTORA_BINARY || path.join(buildDir, 'src', 'shell', 'lintora');
export const dragSourceBinary = path.join(buildDir, 'src', 'shell', 'lintora-drag-source');
export const screenshotDir = path.join(buildDir, 'e2e-screenshots');
// The program's version, as written once in CMakeLists.txt.
export const appVersion = fs.readFileSync(path.join(repoRoot, 'CMakeLists.txt'), 'utf8')
  .match(/project\(lintora VERSION ([0-9.]+)/)[1];

function slug(s) {
  return String(s).replace(/[^A-Za-z0-9._-]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 80) || 'step';
}

// A fresh temporary folder (removed by the caller's cleanup).
export function tempDir(prefix = 'lintora-e2e-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

export class App {
  constructor({ name, dataHome, driver, session }) {
    this.name = slug(name);
    this.dataHome = dataHome;
    this.driver = driver;
    this.session = session;
    this.shot = 0;
  }

  // Waits until the page has bound its controls (the version tag has been answered).
  async ready() {
    const s = this.session;
    await s.waitForScript(
      "document.readyState === 'complete' && !!window.__KV_SHELL__ && !!document.getElementById('ver-tag') && document.getElementById('ver-tag').title === '点击查看最新版本日志'",
      { timeout: 20000 },
    );
    // Fades and transitions off: WebDriver counts an element at opacity 0 as hidden (no text, not
    // clickable), and screenshots should not catch a half-finished transition.
    await s.execute(`
      const style = document.createElement('style');
      style.id = 'kv-e2e-no-motion';
      style.textContent = '*, *::before, *::after { animation: none !important; transition: none !important; }';
      document.head.appendChild(style);
      return true;`);
  }

  // Shows the review list as roomy cards (one field under another, every edit box open) instead of
  // the compact one-line rows; the choice is kept in the data folder, so it holds after a restart.
  async comfortableList() {
    const r = await this.session.evalAsync(
      "import('./js/review/sidepanel.js').then((m) => { m.KV_setListLayout('comfortable'); return true; })");
    if (!r.ok) throw new Error(r.error);
  }

  // Saves a screenshot as <build>/e2e-screenshots/<test>-<nn>-<step>.png and returns its path.
  async screenshot(step) {
    fs.mkdirSync(screenshotDir, { recursive: true });
    this.shot += 1;
    const file = path.join(screenshotDir, `${this.name}-${String(this.shot).padStart(2, '0')}-${slug(step)}.png`);
    fs.writeFileSync(file, await this.session.screenshot());
    return file;
  }

  // Replaces the shell's open and save dialogs with queues of answers (a path, a list, or null).
  // Every call's options are recorded in window.__KV_TEST__.openCalls / saveCalls.
  async stubDialogs({ open = [], save = [] } = {}) {
    await this.session.execute(
      `const t = window.__KV_TEST__ = window.__KV_TEST__ || { openCalls: [], saveCalls: [], open: [], save: [] };
       t.open.push(...arguments[0]);
       t.save.push(...arguments[1]);
       const shell = window.__KV_SHELL__;
       shell.dialog.open = async (opts) => { t.openCalls.push(opts); return t.open.length ? t.open.shift() : null; };
       shell.dialog.save = async (opts) => { t.saveCalls.push(opts); return t.save.length ? t.save.shift() : null; };
       return true;`,
      [open, save],
    );
  }

  // Imports a subtitle file and its script through the first two steps (the dialogs stubbed) and
  // goes on to the check step.
  async openProgramme(sub, src, { timeout = 120000 } = {}) {
    await this.stubDialogs({ open: [[sub], [src]] });
    await this.session.click('#sub-drop');
    await this.session.waitForScript("!document.getElementById('sub-next').disabled", { timeout });
    await this.session.click('#sub-next');
    await this.session.click('#src-drop');
    await this.session.waitForScript("!document.getElementById('src-next').disabled", { timeout });
    await this.session.click('#src-next');
  }

  // Calls a native command through the page's bridge: {ok, value} or {ok: false, error}.
  invoke(name, args = {}) {
    return this.session.evalAsync('window.__KV_SHELL__.invoke(arguments[0], arguments[1])', [name, args]);
  }

  // Sends a window drag-and-drop event to the page exactly as the native side does.
  dragDrop(type, paths = []) {
    return this.session.execute('window.__KV_SHELL__.__dragDrop(arguments[0]); return true;', [{ type, paths }]);
  }

  // Drags files onto the window through X, as a file manager would (GTK's drag-and-drop, not a
  // page event): the pointer goes from a helper window to (dx, dy) inside this window and lets go.
  // Resolves with whether the drop was accepted. Needs <build>/src/shell/lintora-drag-source.
  async dragFiles(paths, { dx = 600, dy = 300 } = {}) {
    const rect = await this.session.getWindowRect();
    const args = [String(rect.x + dx), String(rect.y + dy), ...paths];
    const child = spawn(dragSourceBinary, args, { stdio: 'ignore' });
    const code = await new Promise((resolve) => child.on('exit', (c) => resolve(c)));
    return code === 0;
  }

  // Ends the program and starts it again with the same data folder.
  async restart() {
    await this.session.delete();
    await waitForExit();
    this.session = await this.driver.newSession({ binary: appBinary, args: ['--automation'] });
    await this.ready();
  }

  async quit() {
    await this.session.delete();
    await this.driver.stop();
  }
}

// Gives the previous program a moment to write its storage and leave.
async function waitForExit() {
  await new Promise((r) => setTimeout(r, 500));
}

// Starts the program for one test: its own XDG_DATA_HOME (kept across restarts), a driver on a
// free port, a session with --automation; waits for the page. Call app.quit() at the end.
// `env` adds to (or overrides) the program's environment.
export async function launchApp(name, { dataHome = tempDir('lintora-data-'), env: extraEnv = {} } = {}) {
  if (!fs.existsSync(appBinary)) throw new Error(`the program is not built: ${appBinary}`);
  const env = {
    ...process.env,
    XDG_DATA_HOME: dataHome,
    NO_AT_BRIDGE: '1',
    LANG: process.env.LANG || 'C.UTF-8',
    ...extraEnv,
  };
  const driver = await startDriver({ env, log: !!process.env.LINTORA_E2E_LOG });
  let session;
  try {
    session = await driver.newSession({ binary: appBinary, args: ['--automation'] });
  } catch (e) {
    await driver.stop();
    throw e;
  }
  const app = new App({ name, dataHome, driver, session });
  await app.ready();
  return app;
}
