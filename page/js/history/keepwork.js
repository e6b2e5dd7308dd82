// No lost work: the review in progress is kept in the data folder at most every 2 s while it changes,
// offered back at the next start, cleared by an export or a discard; a close with work not exported
// asks first. The rules of what is kept live in keptreview.js.
import { state } from '../workflow/state.js';
import { KV_invoke, KV_listen } from '../bridge/bridge.js';
import { KV_nowStr } from '../workflow/util.js';
import { KV_goStep } from '../workflow/steps.js';
import { KV_onReviewChange, KV_onRender, KV_keptUndo, KV_restoreUndo } from '../review/reviewview.js';
import { KV_setReplaceQuestion } from '../workflow/replace.js';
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
  const undo = keptUndo(files);
  let base = null;
  let token = kept.token;
  if (!token || !sameLists(kept.lists, lists)) {
    token = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 7)}`;
    base = KV_keptBase(state, files, token, time, isDirty, undo);
  }
  const marks = KV_keptMarks(files, token, time, isDirty, undo);
  const text = JSON.stringify([marks.files, marks.undo ?? null]);
  if (!base && text === kept.marks) return;
  try {
    await KV_invoke('kv_review_state_save', base ? { base, marks } : { marks });
    kept = { token, lists, marks: text, onDisk: true };
  } catch (_) {
    // Written again whole at the next change.
    kept = { ...kept, token: null };
  }
}

// The current file's undo history with its position among the files, or null.
function keptUndo(files) {
  const h = KV_keptUndo();
  if (!h) return null;
  const file = files.findIndex((f) => f.subs === state.subs);
  return file >= 0 ? { file, ...h } : null;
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

// The work was thrown away on purpose (the workspace emptied): nothing of it is kept. A kept review
// still offered (from an earlier start, or kept when new work replaced it) stays offered.
export function KV_keepWorkDiscard() {
  for (const f of KV_reviewFiles(state)) dirty.delete(f.results);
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
  if (back.undo) KV_restoreUndo(back.undo);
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

// The one question about unexported work, asked before the window closes and before new work replaces
// the current one: 继续校对 ('cancel'), 放弃修改 ('discard') or 保留以便恢复 ('keep').
let answer = null;

const QUESTION = {
  close: { after: '关闭后，下次启动时可恢复这些修改。', discard: '放弃修改并关闭', keep: '关闭，下次启动时恢复' },
  replace: { after: '打开新的文件会替换当前的校对；保留的修改可随时从“恢复”找回，下次启动时也会提供。',
    discard: '放弃修改', keep: '保留以便恢复' },
};

function ask(files, kind) {
  const words = QUESTION[kind];
  $('close-msg').textContent = `${files.map((f) => f.name || '未命名字幕').join('、')} 有尚未导出的修改。${words.after}`;
  $('close-discard').textContent = words.discard;
  $('close-keep').textContent = words.keep;
  // A question still open is answered "continue" by the newer one.
  if (answer) answer('cancel');
  KV_openModal('close-modal');
  return new Promise((resolve) => { answer = resolve; });
}

function answered(choice) {
  KV_closeModal('close-modal');
  const done = answer;
  answer = null;
  if (done) done(choice);
}

// Forgets the unexported marks of every file: what is kept on disk is then the store's business.
function forgetDirty() {
  for (const f of KV_reviewFiles(state)) dirty.delete(f.results);
}

async function onCloseRequested() {
  await throttle.flush();
  const files = KV_reviewFiles(state).filter(isDirty);
  if (files.length === 0) {
    closeWindow();
    return;
  }
  const choice = await ask(files, 'close');
  if (choice === 'keep') {
    await throttle.flush();
    closeWindow();
  } else if (choice === 'discard') {
    forgetDirty();
    await save();
    closeWindow();
  } else {
    // The answer: a later close asks again.
    KV_invoke('kv_close_guard', { armed: true }).catch(() => {});
  }
}

// Before new work replaces the current one: null when nothing unexported is at stake, else whether to
// go ahead after the user's answer. Kept, the work is written whole and offered back at once (the
// restore bar) and at the next start until new work of its own replaces it; never deleted unasked.
async function beforeReplace() {
  await throttle.flush();
  const files = KV_reviewFiles(state).filter(isDirty);
  if (files.length === 0) return null;
  const choice = await ask(files, 'replace');
  if (choice === 'cancel') return false;
  if (choice === 'discard') {
    forgetDirty();
    hideOffer();
    await save();
    return true;
  }
  await throttle.flush();
  // The history holds the current file's ticks and edits too, should later work take the kept place.
  await links.saveHistory?.();
  forgetDirty();
  arm(false);
  await offerKept();
  return true;
}

function bindClose() {
  $('close-keep').addEventListener('click', () => answered('keep'));
  $('close-discard').addEventListener('click', () => answered('discard'));
  $('close-cancel').addEventListener('click', () => answered('cancel'));
  KV_setReplaceQuestion(beforeReplace);
}

// Binds the keeping of work. applyBatch copies the current batch item into the state and its boxes,
// showResults renders the review of the current results, clearResults(text) empties the review,
// saveHistory stores the current run in the history (never fails).
export async function initKeepWork({ applyBatch, showResults, clearResults, saveHistory }) {
  links = { applyBatch, showResults, clearResults, saveHistory };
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
