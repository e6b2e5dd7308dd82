// Showing and hiding the modal masks, and what every mask shares: Esc closes the top one, Tab stays
// inside it, and focus goes back to where it was when it closes.

const doc = () => globalThis.document;

// Shows the mask with the given id.
export function KV_openModal(id) {
  const el = doc().getElementById(id);
  if (el) el.hidden = false;
}

// Hides the mask with the given id.
export function KV_closeModal(id) {
  const el = doc().getElementById(id);
  if (el) el.hidden = true;
}

// Closes each mask on a click on the mask itself (outside its card).
export function KV_bindMaskClose(ids) {
  for (const id of ids) {
    const el = doc().getElementById(id);
    if (!el) continue;
    el.addEventListener('click', (ev) => {
      if (ev.target === el) cancelMask(el);
    });
  }
}

// Whether an element is in the document and not inside anything hidden.
function shown(el) {
  return !!el && el.isConnected && !el.closest('[hidden]') && !el.disabled;
}

// The review list when it is on show (it takes the focus a closed dialog leaves), else null.
function shownList() {
  const list = doc().getElementById('list');
  return list && shown(list) && list.children.length > 0 ? list : null;
}

// A function that gives the focus back to el, or, when el is gone or hidden by then, to the list.
export function KV_focusReturn(el) {
  return () => {
    const d = doc();
    if (el && el !== d.body && shown(el) && !el.closest('.modal-mask')) {
      el.focus();
      return;
    }
    KV_focusList();
  };
}

// Puts the focus on the review list when it is shown (otherwise nowhere in particular).
export function KV_focusList() {
  const list = shownList();
  if (list) list.focus({ preventScroll: true });
  else doc().activeElement?.blur?.();
}

// The open masks, the top one last.
function openMasks() {
  return [...doc().querySelectorAll('.modal-mask:not([hidden])')];
}

// Closes a mask as its own cancel button would (data-cancel names it), so its owner sees the close.
function cancelMask(el) {
  const id = el.dataset.cancel;
  const btn = id ? doc().getElementById(id) : null;
  if (btn && !btn.disabled) btn.click();
  else el.hidden = true;
}

const FOCUSABLE = 'button, [href], input, select, textarea, summary, [tabindex]:not([tabindex="-1"])';

function focusables(card) {
  return [...card.querySelectorAll(FOCUSABLE)].filter((e) => shown(e) && e.tabIndex >= 0);
}

// Remembers what had the focus when a mask opened and moves the focus into it; gives it back on close.
const openers = new WeakMap();
// The last element outside every mask that had the focus: the opener of the next mask.
let lastOutside = null;

function opened(el) {
  if (openers.has(el)) return;
  const d = doc();
  const active = d.activeElement;
  openers.set(el, KV_focusReturn(active && !active.closest?.('.modal-mask') ? active : lastOutside));
  // The ask dialog places its own focus.
  if (el.contains(d.activeElement)) return;
  const card = el.querySelector('.modal-card') || el;
  // The first control of the dialog's body; a dialog whose only controls are its closing buttons
  // takes the focus on its card, so a stray Space or Enter closes nothing.
  const first = focusables(card).find((e) => !e.closest('.modal-actions')) || null;
  if (first) first.focus({ preventScroll: true });
  else {
    card.tabIndex = -1;
    card.focus({ preventScroll: true });
  }
}

function closed(el) {
  const back = openers.get(el);
  openers.delete(el);
  const d = doc();
  // Only when the focus went with the mask: a dialog that moved it on purpose keeps that.
  if (back && (!d.activeElement || d.activeElement === d.body || el.contains(d.activeElement))) back();
}

function onKey(ev) {
  const masks = openMasks();
  const top = masks[masks.length - 1];
  if (!top) return;
  if (ev.key === 'Escape' && !ev.isComposing) {
    ev.preventDefault();
    ev.stopImmediatePropagation();
    cancelMask(top);
    return;
  }
  if (ev.key !== 'Tab') return;
  const list = focusables(top);
  if (list.length === 0) {
    ev.preventDefault();
    return;
  }
  // Moved here rather than left to the browser, so the ring never leaves the mask.
  const at = list.indexOf(doc().activeElement);
  const dir = ev.shiftKey ? -1 : 1;
  const next = at < 0 ? list[dir > 0 ? 0 : list.length - 1] : list[(at + dir + list.length) % list.length];
  ev.preventDefault();
  next.focus();
}

// Watches every mask of the page (those added later too): Esc, Tab and the focus as described above.
export function KV_bindLayers() {
  const d = doc();
  d.addEventListener('keydown', onKey, true);
  // A click inside a mask may not take the focus out of it.
  d.addEventListener('focusin', (ev) => {
    const masks = openMasks();
    const top = masks[masks.length - 1];
    if (!ev.target.closest?.('.modal-mask')) lastOutside = ev.target;
    if (top && !top.contains(ev.target)) {
      const first = focusables(top)[0];
      if (first) first.focus({ preventScroll: true });
    }
  });
  const seen = (el) => (el.hidden ? closed(el) : opened(el));
  const MO = globalThis.MutationObserver;
  if (typeof MO !== 'function') return;
  new MO((records) => {
    for (const r of records) {
      // The ask dialog (ask.js) gives its focus back itself, in the order its queue closes.
      if (r.type === 'attributes' && r.target.classList?.contains('modal-mask') && r.target.id !== 'ask-modal') {
        seen(r.target);
      }
    }
  }).observe(d.body, { attributes: true, attributeFilter: ['hidden'], subtree: true, childList: true });
}
