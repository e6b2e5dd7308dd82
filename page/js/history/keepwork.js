// No lost work: the review in progress is kept in the data folder at most every 2 s while it changes,
// offered back at the next start, cleared by an export or a discard; a close with work not exported
// asks first. The rules of what is kept live in keptreview.js.
import { state } from '../workflow/state.js';
import { KV_invoke, KV_listen } from '../bridge/bridge.js';
import { KV_nowStr } from '../workflow/util.js';
import { KV_goStep } from '../workflow/steps.js';
import { KV_onReviewChange, KV_onRender } from '../review/reviewview.js';
import {
  KV_reviewFiles, KV_keptBase, KV_keptMarks, KV_keptRestore, KV_keptOffer, KV_keptUnreadable, KV_throttle,
} from './keptreview.js';
import { KV_openModal, KV_closeModal } from '../workflow/modal.js';

const $ = (id) => document.getElementById(id);

export const KV_KEEP_INTERVAL_MS = 2000;

// Result lists the user changed since they were last exported (or checked).
const dirty = new WeakSet();
// What is on disk: the large part's token and the lists it was made of, the small part's text.
let kept = { token: null, lists: null, marks: '', onDisk: false };
// The kept review offered at start, until it is taken, refused or replaced by new work.
let offered = null;
// Whether the shell asks the page before closing.
let armed = false;
let links = null;
let queue = Promise.resolve();

const isDirty = (f) => f.results.length > 0 && dirty.has(f.results);

function arm(on) {
  if (armed === on) return;
  armed = on;
  KV_invoke('kv_close_guard', { armed: on }).catch(() => { armed = !on; });
}

// The lists a large part is made of: when one of them is another array, the large part is written again.
function listsOf(files) {
  const out = [state.source];
  for (const f of files) out.push(f.subs, f.results);
  return out;
}

function sameLists(a, b) {
  return !!a && !!b && a.length === b.length && a.every((x, k) => x === b[k]);
}

function hideOffer() {
  offered = null;
  const bar = $('restore-bar');
  if (bar) bar.hidden = true;
}

async function clearKept() {
  arm(false);
  if (!kept.onDisk) return;
  kept = { token: null, lists: null, marks: '', onDisk: false };
  try {
    await KV_invoke('kv_review_state_clear', {});
  } catch (_) {
    // Left on disk: the next start offers it and the user can refuse it there.
  }
}

// Writes what changed since the last write (the small part, and the large part when a list changed);
// with nothing left unexported, clears what is kept.
async function saveNow() {
  const files = KV_reviewFiles(state);
  if (!files.some(isDirty)) {
    // A kept review not yet answered stays until the user answers it or does new work.
    if (!offered) await clearKept();
    return;
  }
  hideOffer();
  arm(true);
  const time = KV_nowStr();
  const lists = listsOf(files);
  let base = null;
  let token = kept.token;
  if (!token || !sameLists(kept.lists, lists)) {
    token = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 7)}`;
    base = KV_keptBase(state, files, token, time, isDirty);
  }
  const marks = KV_keptMarks(files, token, time, isDirty);
  const text = JSON.stringify(marks.files);
  if (!base && text === kept.marks) return;
  try {
    await KV_invoke('kv_review_state_save', base ? { base, marks } : { marks });
    kept = { token, lists, marks: text, onDisk: true };
  } catch (_) {
    // Written again whole at the next change.
    kept = { ...kept, token: null };
  }
}

// Saves run one after another, never two at once.
function save() {
  queue = queue.then(saveNow, saveNow);
  return queue;
}

const throttle = KV_throttle(save, KV_KEEP_INTERVAL_MS);

// The user changed the review of the current file.
function onChange() {
  if (state.results.length > 0) dirty.add(state.results);
  arm(true);
  throttle.poke();
}

// An export wrote the current file (all: every file of the batch); what is still not exported stays kept.
export function KV_keepWorkExported(all = false) {
  dirty.delete(state.results);
  if (all) for (const f of KV_reviewFiles(state)) dirty.delete(f.results);
  return save();
}

// The work was thrown away on purpose (the workspace emptied): nothing is kept.
export function KV_keepWorkDiscard() {
  for (const f of KV_reviewFiles(state)) dirty.delete(f.results);
  hideOffer();
  return save();
}

// Work that stopped being the page's (a new import, a history record loaded) leaves nothing
// unexported: what is kept goes. Cheap: it looks at the files, not at their rows.
export function KV_keepWorkCheck() {
  if (!throttle.pending() && (kept.onDisk || armed) && !KV_reviewFiles(state).some(isDirty)) save();
}

// --- the offer at start ----------------------------------------------------------------------------

function restore(back) {
  hideOffer();
  Object.assign(state, {
    batch: back.batch, cur: back.cur, source: back.source, sourceName: back.sourceName, sourceChars: back.sourceChars,
  });
  for (const item of back.batch) if (item.dirty) dirty.add(item.results);
  links.applyBatch();
  const set = (id, text) => { const el = $(id); if (el) el.textContent = text; };
  set('src-encoding', '已恢复');
  set('src-count', `${state.sourceChars} 字符`);
  $('src-info').hidden = false;
  $('sub-next').disabled = false;
  $('src-next').disabled = false;
  if (state.results.length > 0) {
    links.showResults();
    $('al-next').disabled = false;
  } else {
    links.clearResults('该文件尚未校对，点击「开始校对」');
  }
  KV_goStep(3);
  // What is on disk is this very review: only its small part is written at the next change.
  const files = KV_reviewFiles(state);
  kept = { token: kept.token, lists: listsOf(files), marks: '', onDisk: true };
  if (files.some(isDirty)) arm(true);
}

async function offerKept() {
  let stored = null;
  try {
    stored = await KV_invoke('kv_review_state_load', {});
  } catch (_) {
    return;
  }
  if (!stored) return;
  const back = KV_keptRestore(stored);
  const unreadable = KV_keptUnreadable(stored);
  kept = { token: back ? stored.base.token : null, lists: null, marks: '', onDisk: true };
  if (!back) {
    await clearKept();
    // Nothing to bring back, but the user hears what was set aside.
    if (unreadable) {
      $('restore-text').textContent = unreadable;
      $('restore-yes').hidden = true;
      $('restore-bar').hidden = false;
    }
    return;
  }
  offered = back;
  $('restore-text').textContent = unreadable ? `${KV_keptOffer(back)}；${unreadable}` : KV_keptOffer(back);
  $('restore-yes').hidden = false;
  $('restore-bar').hidden = false;
}

// --- closing the window --------------------------------------------------------------------------

function closeWindow() {
  return KV_invoke('kv_close_window', {}).catch(() => {});
}

async function onCloseRequested() {
  await throttle.flush();
  if (!KV_reviewFiles(state).some(isDirty)) {
    closeWindow();
    return;
  }
  const files = KV_reviewFiles(state).filter(isDirty);
  $('close-msg').textContent = `${files.map((f) => f.name || '未命名字幕').join('、')} 有尚未导出的修改。` +
    '关闭后，下次启动时可恢复这些修改。';
  KV_openModal('close-modal');
}

function bindClose() {
  $('close-keep').addEventListener('click', async () => {
    KV_closeModal('close-modal');
    await throttle.flush();
    closeWindow();
  });
  $('close-discard').addEventListener('click', async () => {
    KV_closeModal('close-modal');
    for (const f of KV_reviewFiles(state)) dirty.delete(f.results);
    await save();
    closeWindow();
  });
  $('close-cancel').addEventListener('click', () => {
    KV_closeModal('close-modal');
    // The answer: a later close asks again.
    KV_invoke('kv_close_guard', { armed: true }).catch(() => {});
  });
}

// Binds the keeping of work. applyBatch copies the current batch item into the state and its boxes,
// showResults renders the review of the current results, clearResults(text) empties the review.
export async function initKeepWork({ applyBatch, showResults, clearResults }) {
  links = { applyBatch, showResults, clearResults };
  KV_onReviewChange(onChange);
  bindClose();
  $('restore-yes').addEventListener('click', () => { if (offered) restore(offered); });
  $('restore-no').addEventListener('click', async () => {
    hideOffer();
    await clearKept();
  });
  KV_onRender(KV_keepWorkCheck);
  try {
    await KV_listen('close-requested', () => { onCloseRequested(); });
  } catch (_) {
    // Without the shell's events the window closes as it always did.
  }
  await offerKept();
}
