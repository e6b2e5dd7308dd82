// A small W3C WebDriver client over HTTP (plain fetch), enough to drive WebKitWebDriver.
import { spawn } from 'node:child_process';
import net from 'node:net';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(error, message, status) {
    super(`${error}: ${message}`);
    this.error = error;
    this.status = status;
  }
}

// A free TCP port on the loopback interface.
export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts WebKitWebDriver on a free loopback port with the given environment.
export async function startDriver({ env = process.env, binary = 'WebKitWebDriver', log = false } = {}) {
  const port = await freePort();
  const proc = spawn(binary, [`--port=${port}`, '--host=127.0.0.1'], {
    env,
    stdio: ['ignore', log ? 'inherit' : 'ignore', log ? 'inherit' : 'pipe'],
  });
  let stderr = '';
  proc.stderr?.on('data', (d) => { stderr += d; });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 200; i++) {
    if (proc.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${stderr}`);
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) return new Driver(base, proc);
    } catch (_) {
      // not listening yet
    }
    await sleep(50);
  }
  proc.kill('SIGKILL');
  throw new Error(`WebKitWebDriver did not start: ${stderr}`);
}

async function request(base, method, path, body) {
  const init = { method, headers: {} };
  if (body !== undefined) {
    init.headers['content-type'] = 'application/json; charset=utf-8';
    init.body = JSON.stringify(body);
  }
  const res = await fetch(`${base}${path}`, init);
  const text = await res.text();
  let data;
  try {
    data = text ? JSON.parse(text) : {};
  } catch (_) {
    throw new WebDriverError('invalid response', text, res.status);
  }
  const value = data.value;
  // W3C errors come with a non-2xx status; a script's own {error} value is a result.
  if (!res.ok) {
    throw new WebDriverError(value?.error ?? `HTTP ${res.status}`, value?.message ?? text, res.status);
  }
  return value;
}

export class Driver {
  constructor(base, proc) {
    this.base = base;
    this.proc = proc;
  }

  // Creates a session that starts the program (binary, args) through the driver.
  async newSession({ binary, args = [], timeoutsMs = 30000 }) {
    const caps = {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args },
          unhandledPromptBehavior: 'ignore',
          timeouts: { script: timeoutsMs, pageLoad: timeoutsMs, implicit: 0 },
        },
      },
    };
    const value = await request(this.base, 'POST', '/session', caps);
    return new Session(this.base, value.sessionId);
  }

  async stop() {
    if (this.proc.exitCode !== null) return;
    const done = new Promise((r) => this.proc.once('exit', r));
    this.proc.kill('SIGTERM');
    const t = setTimeout(() => this.proc.kill('SIGKILL'), 3000);
    await done;
    clearTimeout(t);
  }
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  cmd(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  // Runs a script body in the page (arguments as `arguments[i]`); returns its value.
  execute(script, args = []) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }

  // Runs an async script body; it must call arguments[arguments.length - 1](value).
  executeAsync(script, args = []) {
    return this.cmd('POST', '/execute/async', { script, args });
  }

  // Awaits a promise-returning expression in the page and returns its value (errors as {error}).
  evalAsync(expression, args = []) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${expression}))
         .then((v) => done({ ok: true, value: v === undefined ? null : v }),
               (e) => done({ ok: false, error: String(e && e.message ? e.message : e) }));`,
      args,
    );
  }

  async find(css) {
    const v = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return v[ELEMENT_KEY];
  }

  async findAll(css) {
    const v = await this.cmd('POST', '/elements', { using: 'css selector', value: css });
    return v.map((e) => e[ELEMENT_KEY]);
  }

  async click(css) {
    const id = await this.find(css);
    await this.cmd('POST', `/element/${id}/click`, {});
  }

  async type(css, text) {
    const id = await this.find(css);
    await this.cmd('POST', `/element/${id}/value`, { text });
  }

  async text(css) {
    const id = await this.find(css);
    return this.cmd('GET', `/element/${id}/text`);
  }

  title() { return this.cmd('GET', '/title'); }
  url() { return this.cmd('GET', '/url'); }
  navigate(url) { return this.cmd('POST', '/url', { url }); }
  getWindowRect() { return this.cmd('GET', '/window/rect'); }
  setWindowRect(rect) { return this.cmd('POST', '/window/rect', rect); }

  // The text of the web view's own alert/confirm, or null when none is open (the page has none).
  async nativeAlertText() {
    try {
      return await this.cmd('GET', '/alert/text');
    } catch (e) {
      if (e.error === 'no such alert') return null;
      throw e;
    }
  }

  // The message of the page's open message/question dialog, or null when none is open.
  dialogText() {
    return this.execute("const m = document.getElementById('ask-modal'); return m && !m.hidden ? document.getElementById('ask-msg').textContent : null;");
  }

  // Presses the dialog's confirming button (its only button for a message).
  acceptDialog() {
    return this.execute(`const b = document.querySelector('#ask-modal:not([hidden]) #ask-actions .primary, #ask-modal:not([hidden]) #ask-actions .danger')
      || document.querySelector('#ask-modal:not([hidden]) #ask-actions button');
      if (!b) throw new Error('no dialog is open');
      b.click(); return true;`);
  }

  // Answers the dialog with Esc, as a user cancels it.
  dismissDialog() {
    return this.pressKeys('\uE00C');
  }

  // Presses keys through the WebDriver actions (real key events to the focused element). A string is
  // typed key by key; a list is a chord, held together (modifiers first).
  async pressKeys(...seq) {
    const actions = [];
    for (const item of seq) {
      if (Array.isArray(item)) {
        for (const k of item) actions.push({ type: 'keyDown', value: k });
        for (const k of [...item].reverse()) actions.push({ type: 'keyUp', value: k });
      } else {
        for (const k of item) actions.push({ type: 'keyDown', value: k }, { type: 'keyUp', value: k });
      }
    }
    await this.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'kbd', actions }] });
    await this.cmd('DELETE', '/actions');
  }

  // The window as PNG bytes.
  async screenshot() {
    const b64 = await this.cmd('GET', '/screenshot');
    return Buffer.from(b64, 'base64');
  }

  // Polls fn (async, returns truthy when done) until it succeeds or the time runs out.
  async waitFor(fn, { timeout = 10000, interval = 100, message = 'condition' } = {}) {
    const end = Date.now() + timeout;
    let last;
    for (;;) {
      try {
        const v = await fn();
        if (v) return v;
      } catch (e) {
        last = e;
      }
      if (Date.now() > end) throw new Error(`timed out waiting for ${message}${last ? `: ${last.message}` : ''}`);
      await sleep(interval);
    }
  }

  // Waits until a script expression is truthy in the page; returns its value.
  waitForScript(expression, opts = {}) {
    return this.waitFor(() => this.execute(`return (${expression});`), { message: expression, ...opts });
  }

  // Ends the session; the driver closes the window and the program ends.
  async delete() {
    try {
      await request(this.base, 'DELETE', `/session/${this.id}`);
    } catch (_) {
      // already gone
    }
  }
}
