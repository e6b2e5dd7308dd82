// The page's own message, confirmation and choice dialog: one modal at a time (later ones wait their
// turn), Enter for the default button, Esc for the cancel answer, focus kept inside and given back.
import { KV_escapeHtml } from './util.js';
import { KV_focusReturn } from './modal.js';

const MASK_ID = 'ask-modal';
const waiting = [];
let current = null;

function doc() {
  return globalThis.document;
}

// The mask, built on first use.
function mask() {
  const d = doc();
  let el = d.getElementById(MASK_ID);
  if (el) return el;
  el = d.createElement('div');
  el.className = 'modal-mask ask-mask';
  el.id = MASK_ID;
  el.hidden = true;
  el.innerHTML = '<div class="modal-card ask-card" role="alertdialog" aria-modal="true" aria-labelledby="ask-title" ' +
    'aria-describedby="ask-msg"><h3 class="modal-title" id="ask-title"></h3><div class="ask-msg" id="ask-msg"></div>' +
    '<div class="modal-actions" id="ask-actions"></div></div>';
  el.addEventListener('click', (ev) => {
    const b = ev.target.closest?.('button[data-n]');
    if (b && current) finish(current.buttons[Number(b.dataset.n)].value);
  });
  el.addEventListener('keydown', (ev) => {
    if (!current || ev.key !== 'Enter' || ev.isComposing) return;
    ev.preventDefault();
    ev.stopPropagation();
    const on = doc().activeElement?.closest?.('#ask-actions button[data-n]');
    finish(current.buttons[Number(on ? on.dataset.n : current.def)].value);
  });
  d.body.appendChild(el);
  return el;
}

function show(item) {
  current = item;
  const el = mask();
  const d = doc();
  d.getElementById('ask-title').textContent = item.title;
  // Messages keep their line breaks; every text is escaped.
  d.getElementById('ask-msg').innerHTML = KV_escapeHtml(item.message);
  d.getElementById('ask-actions').innerHTML = item.buttons.map((b, n) => {
    const cls = b.kind === 'primary' ? 'btn primary' : b.kind === 'danger' ? 'btn danger' : 'btn';
    return `<button type="button" class="${cls}" data-n="${n}" id="ask-btn-${n}">${KV_escapeHtml(b.label)}</button>`;
  }).join('');
  // Esc presses the cancel button (modal.js reads data-cancel).
  el.dataset.cancel = `ask-btn-${item.cancelAt}`;
  item.back = KV_focusReturn(d.activeElement);
  el.hidden = false;
  d.getElementById(`ask-btn-${item.def}`)?.focus();
}

function finish(value) {
  const item = current;
  if (!item) return;
  current = null;
  mask().hidden = true;
  const next = waiting.shift();
  if (next) {
    show(next);
    // Focus goes back where the first of the queued dialogs found it.
    next.back = item.back;
  } else {
    item.back();
  }
  item.resolve(value);
}

// Shows a dialog and resolves with the value of the button pressed. buttons: [{ label, value, kind }]
// (kind 'primary' or 'danger' or none); def: the place of the default button (Enter), by default the
// first primary one; cancel: the value Esc gives (by default that of the last button).
export function KV_ask({ title = '提示', message = '', buttons, def, cancel } = {}) {
  const list = Array.isArray(buttons) && buttons.length ? buttons : [{ label: '知道了', value: true, kind: 'primary' }];
  let d = Number.isInteger(def) && def >= 0 && def < list.length ? def : list.findIndex((b) => b.kind === 'primary');
  if (d < 0) d = 0;
  let cancelAt = list.length - 1;
  if (cancel !== undefined) {
    const at = list.findIndex((b) => b.value === cancel);
    if (at >= 0) cancelAt = at;
  }
  return new Promise((resolve) => {
    const item = { title: String(title), message: String(message ?? ''), buttons: list, def: d, cancelAt, resolve };
    if (current) waiting.push(item);
    else show(item);
  });
}

// A message with one button; resolves once it is closed.
export function KV_tell(message, title = '提示') {
  return KV_ask({ title, message, buttons: [{ label: '知道了', value: true, kind: 'primary' }] }).then(() => undefined);
}

// A yes/no question; resolves true for the confirming button. danger marks a confirmation that loses work.
export function KV_confirmDialog(message, { title = '请确认', ok = '确定', cancel = '取消', danger = false } = {}) {
  return KV_ask({
    title, message,
    buttons: [{ label: cancel, value: false }, { label: ok, value: true, kind: danger ? 'danger' : 'primary' }],
    // A question that loses work answers Enter with the safe button.
    def: danger ? 0 : 1, cancel: false,
  });
}

// Whether one of these dialogs is open.
export function KV_askOpen() {
  return current !== null;
}
