// Waiting for the shell's script interface and reaching it only through the bridge module.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_getShell, KV_shellReady, KV_invoke, KV_invokeText, KV_listen, KV_dialogOpen, KV_dialogSave, KV_onWindowDrop,
} from '../../page/js/bridge/bridge.js';
import { KV_CommandError } from '../../page/js/bridge/errors.js';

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

test('the arguments given in pieces reach the shell as pieces, or joined where it takes only text', async () => {
  const { KV_invokeParts } = await import('../../page/js/bridge/bridge.js');
  const seen = [];
  globalThis.__KV_SHELL__ = { invoke: async () => null, invokeText: async (n, t) => { seen.push(['text', n, t]); return 1; },
    invokeParts: async (n, p) => { seen.push(['parts', n, p]); return 2; } };
  assert.equal(await KV_invokeParts('kv_x', ['{"a":', '1}']), 2);
  delete globalThis.__KV_SHELL__.invokeParts;
  assert.equal(await KV_invokeParts('kv_x', ['{"a":', '1}']), 1);
  assert.deepEqual(seen, [['parts', 'kv_x', ['{"a":', '1}']], ['text', 'kv_x', '{"a":1}']]);
});

// The shell's own page script (kept in the program's source), run against a recording message handler.
async function loadShellScript() {
  const fs = await import('node:fs');
  const vm = await import('node:vm');
  const cpp = fs.readFileSync(new URL('../../src/shell/bridge_script.cpp', import.meta.url), 'utf8');
  const script = cpp.slice(cpp.indexOf('R"JS(') + 5, cpp.indexOf(')JS"')).replace('__RELEASE__', 'false');
  const posts = [];
  const window = {};
  window.top = window;
  window.webkit = { messageHandlers: { kvShell: { postMessage: (text) => {
    posts.push(text);
    // the window answers a whole message through its reply; a part's reply answers nothing
    if (/^part /.test(text)) return Promise.resolve(undefined);
    return Promise.resolve([true, JSON.stringify(text.length)]);
  } } } };
  const context = vm.createContext({ window, performance, setTimeout, MessageChannel, console, JSON, Promise, Map, Set, Array, Object, String });
  vm.runInContext(script, context);
  return { shell: window.__KV_SHELL__, posts };
}

// Joins posted messages as the window does: "part <id> <n>\n" pieces up to the "last <id> <n>\n" one.
function joinPosts(posts) {
  const open = new Map();
  const whole = [];
  for (const text of posts) {
    const m = /^(part|last) (\d+) (\d+)\n/.exec(text);
    if (!m) { whole.push(text); continue; }
    const [head, kind, id, n] = m;
    const got = open.get(id) || [];
    assert.equal(Number(n), got.length, `part ${n} of message ${id} out of order`);
    got.push(text.slice(head.length));
    if (kind === 'part') open.set(id, got);
    else { open.delete(id); whole.push(got.join('')); }
  }
  assert.equal(open.size, 0);
  return whole;
}

test('a long message leaves the page in parts, each posted in its own task, and joins back to the whole message', async () => {
  const { shell, posts } = await loadShellScript();
  // pieces of every size, with surrogate pairs across the places a part could end
  const emoji = '😀'.repeat(70000);
  const pieces = ['{"subtitles":[', JSON.stringify('字'.repeat(300000)), ',', JSON.stringify(emoji), ',"x"', '],"n":1}'];
  const args = pieces.join('');
  const answered = shell.invokeParts('kv_run_align', pieces);
  assert.equal(posts.length, 1, 'only the first part is posted in the calling task');
  const size = await answered;
  const messages = joinPosts(posts);
  assert.equal(messages.length, 1);
  const message = JSON.parse(messages[0]);
  assert.deepEqual(message.args, { name: 'kv_run_align', args: JSON.parse(args) });
  assert.equal(message.name, 'kv_run_align');
  // the answer is the reply to the last part
  assert.equal(size, posts[posts.length - 1].length);
  assert.ok(posts.length >= 4, `${posts.length} parts`);
  for (const p of posts) {
    assert.ok(p.length <= (1 << 17) + 32, `a part of ${p.length} characters`);
    const last = p.charCodeAt(p.length - 1);
    assert.ok(!(last >= 0xd800 && last <= 0xdbff), 'a part ends inside a surrogate pair');
  }
  // the same arguments as one text, and a short call: one post each, no parts
  posts.length = 0;
  await shell.invokeText('kv_run_align', args);
  assert.equal(joinPosts(posts)[0], messages[0].replace(/"id":\d+/, `"id":${message.id + 1}`));
  posts.length = 0;
  await shell.invoke('kv_app_version', {});
  assert.equal(posts.length, 1);
  assert.match(posts[0], /^\{"id":\d+,"cmd":"invoke","name":"kv_app_version","args":/);
});

test('while a long message goes out in parts, a short call goes at once and a second long one after its last part', async () => {
  const { shell, posts } = await loadShellScript();
  const long = shell.invokeParts('kv_run_align', ['{"text":', JSON.stringify('字'.repeat(400000)), '}']);
  const short = shell.invoke('kv_app_version', {});
  const second = shell.invokeParts('kv_export_subtitle', ['{"text":', JSON.stringify('文'.repeat(300000)), '}']);
  await Promise.all([long, short, second]);
  const kinds = posts.map((p) => (/^(part|last) (\d+)/.exec(p)?.slice(1).join(' ') ?? JSON.parse(p).name));
  // the short call right after the first part; no part of the second long message before the first's last
  assert.equal(kinds[1], 'kv_app_version', kinds.join());
  const firstLast = kinds.findIndex((k) => k.startsWith('last'));
  const secondId = kinds.at(-1).split(' ')[1];
  assert.ok(firstLast < kinds.indexOf('part ' + secondId), kinds.join());
});
