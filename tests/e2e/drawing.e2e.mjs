// The program started as a user starts it (no driver): on a machine without a GPU render node it
// draws with the CPU, and its web processes inherit that choice; its page still loads and binds.
// (Under the driver the program keeps GL drawing, so the other end-to-end tests cannot see this.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { spawn } from 'node:child_process';
import { appBinary, tempDir } from './lib/app.mjs';

const hasRenderNode = (() => {
  try { return fs.readdirSync('/dev/dri').some((e) => /^renderD.+/.test(e)); } catch { return false; }
})();

// The environment of the web process started below pid, at any depth (a sandbox may stand between
// them); its /proc entry holds the environment it started with.
function webProcessEnv(pid) {
  const parent = new Map();
  const isWeb = new Set();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(fields[1]));
      if (stat.includes('(WebKitWebProces')) isWeb.add(Number(entry));
    } catch { /* ended meanwhile */ }
  }
  for (const web of isWeb) {
    for (let p = parent.get(web); p !== undefined && p > 1; p = parent.get(p)) {
      if (p !== pid) continue;
      try { return fs.readFileSync(`/proc/${web}/environ`, 'utf8').split('\0'); } catch { break; }
    }
  }
  return null;
}

// Starts the program and resolves once it prints "ready" (its page bound and asked for the version).
function startUntilReady(extraEnv) {
  const dataHome = tempDir('lintora-drawing-');
  const env = { ...process.env, NO_AT_BRIDGE: '1', XDG_DATA_HOME: dataHome, LINTORA_PRINT_READY: '1', ...extraEnv };
  for (const [k, v] of Object.entries(extraEnv)) if (v === undefined) delete env[k];
  return new Promise((resolve, reject) => {
    const child = spawn(appBinary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`no "ready" in 60 s:\n${err}`)); }, 60000);
    child.stderr.on('data', (d) => { err += d; });
    child.stdout.on('data', (d) => {
      out += d;
      if (!/^ready$/m.test(out)) return;
      clearTimeout(timer);
      const webEnv = webProcessEnv(child.pid);
      child.kill('SIGTERM');
      child.on('exit', () => {
        fs.rmSync(dataHome, { recursive: true, force: true });
        resolve({ webEnv });
      });
    });
  });
}

test('without a GPU the window draws with the CPU and its page binds', { skip: hasRenderNode && 'this machine has a GPU render node' }, async () => {
  const { webEnv } = await startUntilReady({ WEBKIT_DISABLE_COMPOSITING_MODE: undefined });
  assert.ok(webEnv, 'no web process found below the program');
  assert.ok(webEnv.includes('WEBKIT_DISABLE_COMPOSITING_MODE=1'), 'the web process does not draw with the CPU');
});

test('a drawing choice already in the environment is kept', async () => {
  const { webEnv } = await startUntilReady({ WEBKIT_DISABLE_COMPOSITING_MODE: '0' });
  assert.ok(webEnv, 'no web process found below the program');
  assert.ok(webEnv.includes('WEBKIT_DISABLE_COMPOSITING_MODE=0'));
});
