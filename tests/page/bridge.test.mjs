// Waiting for the shell's script interface and reaching it only through the bridge module.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_getShell, KV_shellReady, KV_invoke, KV_invokeText, KV_listen, KV_dialogOpen, KV_dialogSave, KV_onWindowDrop,
} from '../../page/js/bridge.js';
import { KV_CommandError } from '../../page/js/errors.js';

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

test('a failure of the shell reaches the page as a KV_CommandError holding the same message text', async () => {
  globalThis.__KV_SHELL__ = {
    invoke: async (name) => { throw `${name} 失败：磁盘已满`; },
    listen: () => Promise.reject('无法订阅'),
    dialog: { open: () => { throw new TypeError('坏参数'); }, save: () => Promise.reject('保存框失败') },
  };
  const cases = [
    { name: 'command', call: () => KV_invoke('kv_write_text_file', {}), message: 'kv_write_text_file 失败：磁盘已满', native: true },
    { name: 'event', call: () => KV_listen('align-progress', () => {}), message: '无法订阅', native: true },
    { name: 'save dialog', call: () => KV_dialogSave({}), message: '保存框失败', native: true },
    // An Error thrown on the page side keeps its own class and message.
    { name: 'open dialog throwing', call: () => KV_dialogOpen({}), message: '坏参数', native: false },
  ];
  for (const c of cases) {
    const err = await c.call().then(() => null, (e) => e);
    assert.ok(err instanceof Error, c.name);
    assert.equal(err.message, c.message, c.name);
    assert.equal(err instanceof KV_CommandError, c.native, c.name);
  }
});

test('KV_invokeText hands the text over as it is, or parses it for a shell without invokeText', async () => {
  const seen = [];
  globalThis.__KV_SHELL__ = {
    invoke: async (name, args) => { seen.push(['invoke', name, args]); return 1; },
    invokeText: async (name, text) => { seen.push(['text', name, text]); return 2; },
  };
  assert.equal(await KV_invokeText('kv_history_add', '{"record":{"id":"a"}}'), 2);
  delete globalThis.__KV_SHELL__.invokeText;
  assert.equal(await KV_invokeText('kv_history_add', '{"record":{"id":"a"}}'), 1);
  assert.deepEqual(seen, [['text', 'kv_history_add', '{"record":{"id":"a"}}'],
    ['invoke', 'kv_history_add', { record: { id: 'a' } }]]);
});
