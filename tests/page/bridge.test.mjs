// Waiting for the shell's script interface and reaching it only through the bridge module.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { KV_getShell, KV_shellReady, KV_invoke, KV_onWindowDrop } from '../../page/js/bridge.js';

afterEach(() => { delete globalThis.__KV_SHELL__; });

test('KV_shellReady gives up after the last check', async () => {
  let checks = 0;
  Object.defineProperty(globalThis, '__KV_SHELL__', { configurable: true, get() { checks += 1; return undefined; } });
  await assert.rejects(KV_shellReady(5, 1));
  assert.equal(checks, 5);
});

test('KV_shellReady resolves once the interface appears', async () => {
  setTimeout(() => { globalThis.__KV_SHELL__ = { invoke: async (name) => `${name}!` }; }, 20);
  const shell = await KV_shellReady(100, 5);
  assert.equal(shell, globalThis.__KV_SHELL__);
  assert.equal(await KV_invoke('kv_app_version'), 'kv_app_version!');
});

test('an object without invoke is not the interface', () => {
  globalThis.__KV_SHELL__ = { dialog: {} };
  assert.equal(KV_getShell(), null);
  assert.throws(() => KV_invoke('kv_app_version'));
});

test('window drops are registered only where the shell offers them', () => {
  globalThis.__KV_SHELL__ = { invoke: async () => null };
  assert.equal(KV_onWindowDrop(() => {}), false);
  const handlers = [];
  globalThis.__KV_SHELL__ = { invoke: async () => null, onDragDropEvent: (h) => handlers.push(h) };
  assert.equal(KV_onWindowDrop(() => {}), true);
  assert.equal(handlers.length, 1);
});
