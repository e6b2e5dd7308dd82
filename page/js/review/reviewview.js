// What the review list shows besides the results: the filter, the current row and the find hit, and
// the undo history of the review actions, shared by the list and its keyboard, find and filter tools.
import { state, KV_batchSaveCur } from '../workflow/state.js';
import { KV_emptyFilter, KV_filterActive, KV_filterRows } from './find.js';
import {
  KV_createUndo, KV_undoClear, KV_captureReview, KV_reviewStep, KV_editStep, KV_swapStep, KV_undoPush,
  KV_undo, KV_redo, KV_undoToKept, KV_undoFromKept,
} from './undo.js';

// filter: the row filter; current: the position of the row with the keyboard focus (-1: none);
// hit: the position of the find hit shown (-1: none).
export const reviewView = { filter: KV_emptyFilter(), current: -1, hit: -1 };

// Positions of the rows the list shows, in order.
export function KV_visibleRows() {
  return KV_filterRows(state.results, state.subs, state.applied, reviewView.filter);
}

// The results bulk and quick operations act on: the filtered rows when a filter is on, else all.
export function KV_actionRows() {
  if (!KV_filterActive(reviewView.filter)) return state.results;
  return KV_visibleRows().map((k) => state.results[k]);
}

const renderHooks = new Set();

// Calls fn after every render of the list and statistics.
export function KV_onRender(fn) {
  renderHooks.add(fn);
}

// Tells the tools that the list and statistics were rendered.
export function KV_rendered() {
  for (const fn of renderHooks) fn();
}

const currentHooks = new Set();

// Calls fn(k) whenever the current row may have moved (k: its result position, -1 for none).
export function KV_onCurrent(fn) {
  currentHooks.add(fn);
}

// Tells the hooks where the current row is now.
export function KV_currentChanged() {
  for (const fn of currentHooks) fn(reviewView.current);
}

export const reviewUndo = KV_createUndo();
const listeners = new Set();
const changeHooks = new Set();

// Calls fn after every change the user makes to the review (a tick, an edit, a bulk or quick
// operation, an undo or redo); typing calls it too, before its edit becomes an undo step.
export function KV_onReviewChange(fn) {
  changeHooks.add(fn);
}

// Tells the hooks that the user changed the review.
export function KV_reviewChanged() {
  for (const fn of changeHooks) fn();
}

// Calls fn after every change of the undo history.
export function KV_onUndoChange(fn) {
  listeners.add(fn);
}

function changed() {
  for (const fn of listeners) fn(reviewUndo);
}

// The history belongs to one subtitle list: another file (or a history record) starts it afresh.
function ownHistory() {
  if (reviewUndo.owner === state.subs) return true;
  KV_undoClear(reviewUndo, state.subs);
  changed();
  return false;
}

// Runs a review action and records what it changed as one step named name; returns fn's value.
export function KV_reviewAction(name, fn) {
  ownHistory();
  const before = KV_captureReview(state.results, state.applied);
  const value = fn();
  if (KV_undoPush(reviewUndo, KV_reviewStep(name, before, state.results, state.applied))) {
    changed();
    KV_reviewChanged();
  }
  return value;
}

// Ticks (on) or unticks the row at position k as one step; costs the row, not the list.
export function KV_tickAction(k, on) {
  ownHistory();
  const r = state.results[k];
  if (!r || state.applied.has(k) === on) return;
  const wasApplied = state.applied.has(k);
  if (on) state.applied.add(k);
  else state.applied.delete(k);
  const step = KV_editStep(on ? `勾选第 ${r.index} 条` : `取消勾选第 ${r.index} 条`, k, r.corrected_text,
    r.corrected_text, wasApplied, on);
  if (KV_undoPush(reviewUndo, step)) {
    changed();
    KV_reviewChanged();
  }
}

// Records one finished edit of the row at position k.
export function KV_recordEdit(k, textBefore, wasApplied) {
  ownHistory();
  const r = state.results[k];
  if (!r) return;
  const step = KV_editStep(`编辑第 ${r.index} 条`, k, textBefore, r.corrected_text, wasApplied, state.applied.has(k));
  if (KV_undoPush(reviewUndo, step)) {
    changed();
    KV_reviewChanged();
  }
}

// Records a finished run: of the same subtitle list it is a step back to prev ({ subs, results, applied });
// of another list it starts the history afresh.
export function KV_recordRun(prev) {
  if (reviewUndo.owner === state.subs && prev.subs === state.subs && prev.results.length > 0) {
    KV_undoPush(reviewUndo, KV_swapStep('重新校对', prev, { results: state.results, applied: state.applied }));
  } else {
    KV_undoClear(reviewUndo, state.subs);
  }
  changed();
}

function step(fn) {
  if (!ownHistory()) return null;
  const st = { results: state.results, applied: state.applied };
  const done = fn(reviewUndo, st);
  if (!done) return null;
  if (done.swap || done.rerun) {
    state.results = st.results;
    state.applied = st.applied;
    KV_batchSaveCur();
  }
  changed();
  KV_reviewChanged();
  return done;
}

// The undo history of the current file as kept between starts, or null when it belongs to no list
// the page shows.
export function KV_keptUndo() {
  return reviewUndo.owner === state.subs ? KV_undoToKept(reviewUndo) : null;
}

// Brings back a kept undo history for the current file (after the kept review was restored).
export function KV_restoreUndo(kept) {
  KV_undoFromKept(reviewUndo, kept, state.subs, state.results.length);
  changed();
}

// Undoes the last review action; returns its step or null.
export function KV_reviewUndo() {
  return step(KV_undo);
}

// Redoes the last undone review action; returns its step or null.
export function KV_reviewRedo() {
  return step(KV_redo);
}
