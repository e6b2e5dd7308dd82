// The page's own dialogs: keys (Enter, Esc, Tab), focus kept inside and given back, one at a time;
// and no browser alert/confirm/prompt left anywhere in the page's code.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';

const PAGE = resolve(dirname(fileURLToPath(import.meta.url)), '../../page');

const dom = new JSDOM(`<!DOCTYPE html><body>
  <button id="opener">打开</button>
  <div id="panel-3"><div class="list" id="list" tabindex="-1"><div class="row">1</div></div></div>
  <div class="modal-mask" id="keys-modal" data-cancel="keys-close" hidden><div class="modal-card">
    <a href="#x" id="keys-link">链接</a><button id="keys-close">关闭</button></div></div>
  <div class="modal-mask" id="plain-modal" hidden><div class="modal-card"><button id="plain-a">A</button></div></div>
</body>`, { url: 'http://localhost/' });
globalThis.window = dom.window;
globalThis.document = dom.window.document;
globalThis.MutationObserver = dom.window.MutationObserver;
const $ = (id) => document.getElementById(id);

let ask;
before(async () => {
  const modal = await import('../../page/js/workflow/modal.js');
  modal.KV_bindLayers();
  ask = await import('../../page/js/workflow/ask.js');
});

const settle = () => new Promise((r) => setTimeout(r, 0));

function key(k, opts = {}) {
  const target = document.activeElement || document.body;
  const ev = new dom.window.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...opts });
  target.dispatchEvent(ev);
  return ev;
}

function labels() {
  return [...document.querySelectorAll('#ask-actions button')].map((b) => b.textContent);
}

test('Enter answers with the default button, Esc with the cancel answer, and focus goes back', async () => {
  const cases = [
    { name: 'message, Enter', open: () => ask.KV_tell('已保存'), press: 'Enter', want: undefined, labels: ['知道了'] },
    { name: 'message, Esc', open: () => ask.KV_tell('已保存'), press: 'Escape', want: undefined, labels: ['知道了'] },
    { name: 'question, Enter', open: () => ask.KV_confirmDialog('继续？'), press: 'Enter', want: true, labels: ['取消', '确定'] },
    { name: 'question, Esc', open: () => ask.KV_confirmDialog('继续？'), press: 'Escape', want: false, labels: ['取消', '确定'] },
    // A question that loses work does not do it on a bare Enter.
    { name: 'loss, Enter', open: () => ask.KV_confirmDialog('清空？', { ok: '清空', danger: true }), press: 'Enter', want: false,
      labels: ['取消', '清空'] },
    { name: 'choice, Esc', press: 'Escape', want: null, labels: ['导出', '恢复', '取消'],
      open: () => ask.KV_ask({ message: '选', buttons: [{ label: '导出', value: 'b', kind: 'primary' }, { label: '恢复', value: 'r' },
        { label: '取消', value: null }] }) },
  ];
  for (const c of cases) {
    $('opener').focus();
    const answer = c.open();
    assert.equal($('ask-modal').hidden, false, c.name);
    assert.deepEqual(labels(), c.labels, c.name);
    assert.ok($('ask-modal').contains(document.activeElement), `${c.name}: focus inside`);
    key(c.press);
    assert.equal(await answer, c.want, c.name);
    assert.equal($('ask-modal').hidden, true, c.name);
    assert.equal(document.activeElement, $('opener'), `${c.name}: focus back on the opener`);
  }
});

test('Enter on a focused button presses that button, and Tab stays inside the dialog', async () => {
  const answer = ask.KV_confirmDialog('继续？');
  const [cancel, ok] = document.querySelectorAll('#ask-actions button');
  assert.equal(document.activeElement, ok);
  key('Tab');
  assert.equal(document.activeElement, cancel, 'Tab from the last button goes round to the first');
  key('Tab', { shiftKey: true });
  assert.equal(document.activeElement, ok, 'Shift+Tab from the first goes to the last');
  // Focus that escapes (a click outside) is pulled back in.
  $('opener').focus();
  assert.ok($('ask-modal').contains(document.activeElement));
  cancel.focus();
  key('Enter');
  assert.equal(await answer, false);
});

test('a second dialog waits for the first; messages are shown as text, never as markup', async () => {
  $('opener').focus();
  const first = ask.KV_tell('<b>一</b>\n第二行');
  const second = ask.KV_confirmDialog('二');
  assert.equal($('ask-msg').textContent, '<b>一</b>\n第二行');
  assert.equal($('ask-msg').querySelector('b'), null);
  key('Enter');
  await first;
  assert.equal($('ask-msg').textContent, '二');
  assert.equal($('ask-modal').hidden, false);
  key('Escape');
  assert.equal(await second, false);
  assert.equal(document.activeElement, $('opener'));
});

test('Esc closes the top mask through its cancel button and puts the focus back; Tab cycles inside', async () => {
  let closedBy = 0;
  $('keys-close').addEventListener('click', () => { closedBy++; $('keys-modal').hidden = true; });
  $('opener').focus();
  $('keys-modal').hidden = false;
  await settle();
  assert.equal(document.activeElement, $('keys-link'), 'focus moves into the dialog');
  key('Tab');
  assert.equal(document.activeElement, $('keys-close'));
  key('Tab');
  assert.equal(document.activeElement, $('keys-link'));
  key('Escape');
  await settle();
  assert.deepEqual([closedBy, $('keys-modal').hidden, document.activeElement], [1, true, $('opener')]);

  // A mask without a cancel button is hidden; an opener gone meanwhile leaves the focus on the list.
  $('plain-modal').hidden = false;
  await settle();
  $('opener').hidden = true;
  key('Escape');
  await settle();
  assert.deepEqual([$('plain-modal').hidden, document.activeElement], [true, $('list')]);
  $('opener').hidden = false;
});

test('the page never calls the browser alert, confirm or prompt', () => {
  const files = ['main.js', 'security.js', ...readdirSync(join(PAGE, 'js'), { recursive: true })
    .filter((f) => f.endsWith('.js')).map((f) => join('js', f))];
  // A call of the global function, with or without window./globalThis./self. in front; KV_confirmDialog
  // and a method named alert on some object do not count.
  const call = /(?:^|[^\w$.]|(?:window|globalThis|self)\.)(alert|confirm|prompt)\s*\(/;
  const found = [];
  for (const f of files) {
    const code = readFileSync(join(PAGE, f), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '').replace(/\/\/.*$/gm, '');
    code.split('\n').forEach((line, n) => { if (call.test(line)) found.push(`${f}:${n + 1}: ${line.trim()}`); });
  }
  const html = readFileSync(join(PAGE, 'index.html'), 'utf8');
  if (call.test(html)) found.push('index.html');
  assert.deepEqual(found, []);
  // The pattern itself catches the forms it is meant to.
  for (const bad of ['alert(1)', 'if (!confirm("x")) {', 'window.prompt("y")', 'x = globalThis.alert(m)']) {
    assert.match(bad, call, bad);
  }
  for (const good of ['KV_confirmDialog("x")', 'shell.alert(1)', 'const alerted = 1']) assert.doesNotMatch(good, call, good);
});
