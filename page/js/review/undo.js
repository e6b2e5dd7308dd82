// Undo and redo of review actions (pure). A step keeps only what its action changed: the subtitle
// index numbers it ticked and unticked and the corrected texts it replaced (position, before, after),
// so a bulk action over 10,000 rows costs one pass to record and one pass over its own changes to undo.
// A re-run of the check keeps only the rows whose result changed and the ticks it moved, so two
// hundred re-checks of a long programme cost what they changed, not two hundred result lists.

// Steps kept; the oldest falls away beyond this.
export const KV_UNDO_LIMIT = 200;

// An empty history bound to the subtitle list it was recorded on (state.subs).
export function KV_createUndo(limit = KV_UNDO_LIMIT) {
  return { done: [], undone: [], limit, owner: null };
}

// Empties both stacks and binds the history to another subtitle list.
export function KV_undoClear(h, owner = null) {
  h.done.length = 0;
  h.undone.length = 0;
  h.owner = owner;
}

// What a review action may change, taken before it runs.
export function KV_captureReview(results, applied) {
  const texts = new Array(results.length);
  for (let k = 0; k < results.length; k++) texts[k] = results[k].corrected_text;
  return { results, applied: new Set(applied), texts };
}

// The step of an action from its capture and the state after it; null when it changed nothing.
export function KV_reviewStep(name, before, results, applied) {
  const added = [];
  const removed = [];
  for (const i of applied) if (!before.applied.has(i)) added.push(i);
  for (const i of before.applied) if (!applied.has(i)) removed.push(i);
  const texts = [];
  const n = Math.min(results.length, before.texts.length);
  for (let k = 0; k < n; k++) {
    const t = results[k].corrected_text;
    if (t !== before.texts[k]) texts.push([k, before.texts[k], t]);
  }
  if (added.length === 0 && removed.length === 0 && texts.length === 0) return null;
  return { name, count: rowsTouched(results, added, removed, texts), added, removed, texts };
}

// The step of one row's edit (from entering its text to leaving it); null when nothing changed.
export function KV_editStep(name, k, textBefore, textAfter, wasApplied, isApplied) {
  const added = !wasApplied && isApplied ? [k] : [];
  const removed = wasApplied && !isApplied ? [k] : [];
  const texts = textBefore !== textAfter ? [[k, textBefore, textAfter]] : [];
  if (added.length === 0 && removed.length === 0 && texts.length === 0) return null;
  return { name, count: 1, added, removed, texts };
}

// Whether two results are the same record (a re-run gives new objects for unchanged rows).
function sameResult(a, b) {
  if (a === b) return true;
  if (!a || !b) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

// The step of a re-run, from the result lists and applied sets before and after it: the rows whose
// result differs (position and the other side's record: the one before while the step is done,
// the one after while it is undone) and the ticks it added and removed. A re-run that changed the
// number of rows keeps both lists whole.
export function KV_swapStep(name, prev, next) {
  if (prev.results.length !== next.results.length) {
    return {
      name,
      count: next.results.length,
      swap: { prev: { results: prev.results, applied: prev.applied }, next: { results: next.results, applied: next.applied } },
    };
  }
  const rows = [];
  for (let k = 0; k < next.results.length; k++) {
    if (!sameResult(prev.results[k], next.results[k])) rows.push([k, prev.results[k]]);
  }
  const added = [];
  const removed = [];
  for (const i of next.applied) if (!prev.applied.has(i)) added.push(i);
  for (const i of prev.applied) if (!next.applied.has(i)) removed.push(i);
  return { name, count: next.results.length, rerun: { rows, added, removed } };
}

function rowsTouched(results, added, removed, texts) {
  const rows = new Set();
  for (const i of added) rows.add(i);
  for (const i of removed) rows.add(i);
  for (const [k] of texts) rows.add(k);
  return rows.size;
}

// Pushes a step (null is ignored); a new step empties the redo stack. Returns whether it was kept.
export function KV_undoPush(h, step) {
  if (!step) return false;
  h.done.push(step);
  if (h.done.length > h.limit) h.done.splice(0, h.done.length - h.limit);
  h.undone.length = 0;
  return true;
}

// Applies a step backwards (dir < 0) or forwards on st = { results, applied } (changed in place).
function applyStep(step, st, dir) {
  if (step.rerun) {
    // a new list and set, as a re-run gives: the page holds on to neither of the old ones
    const results = st.results.slice();
    for (const row of step.rerun.rows) {
      const held = results[row[0]];
      results[row[0]] = row[1];
      row[1] = held;
    }
    const applied = new Set(st.applied);
    for (const i of step.rerun.added) {
      if (dir < 0) applied.delete(i);
      else applied.add(i);
    }
    for (const i of step.rerun.removed) {
      if (dir < 0) applied.add(i);
      else applied.delete(i);
    }
    st.results = results;
    st.applied = applied;
    return;
  }
  if (step.swap) {
    const to = dir < 0 ? step.swap.prev : step.swap.next;
    st.results = to.results;
    st.applied = to.applied;
    return;
  }
  const { results, applied } = st;
  for (const [k, before, after] of step.texts) {
    if (results[k]) results[k].corrected_text = dir < 0 ? before : after;
  }
  for (const i of step.added) {
    if (dir < 0) applied.delete(i);
    else applied.add(i);
  }
  for (const i of step.removed) {
    if (dir < 0) applied.add(i);
    else applied.delete(i);
  }
}

// Undoes the last step on st; returns it, or null when there is none.
export function KV_undo(h, st) {
  const step = h.done.pop();
  if (!step) return null;
  applyStep(step, st, -1);
  h.undone.push(step);
  return step;
}

// Redoes the last undone step on st; returns it, or null when there is none.
export function KV_redo(h, st) {
  const step = h.undone.pop();
  if (!step) return null;
  applyStep(step, st, 1);
  h.done.push(step);
  return step;
}

// The tooltip of the undo or redo button: "撤销：全部应用（632 条）", or the bare verb with nothing to do.
export function KV_undoTitle(h, redo = false) {
  const verb = redo ? '重做' : '撤销';
  const stack = redo ? h.undone : h.done;
  const step = stack[stack.length - 1];
  if (!step) return verb;
  return `${verb}：${step.name}（${step.count} 条）`;
}

// Bounds of the undo history kept with a review between starts: steps, and rows changed in all.
export const KV_KEPT_UNDO_STEPS = 100;
export const KV_KEPT_UNDO_ROWS = 20000;

// The undo and redo steps as kept between starts: on each stack the steps nearest the current state,
// back to the last re-run (whose result lists are not kept), within the bounds; { done, undone } in
// stack order.
export function KV_undoToKept(h, { steps = KV_KEPT_UNDO_STEPS, rows = KV_KEPT_UNDO_ROWS } = {}) {
  let budget = rows;
  const take = (stack) => {
    const out = [];
    for (let k = stack.length - 1; k >= 0 && out.length < steps; k--) {
      const s = stack[k];
      // A re-check's step (a swap of lists, or the rows it changed) ends what is kept.
      if (!s || s.swap || s.rerun) break;
      const size = s.added.length + s.removed.length + s.texts.length;
      if (size > budget) break;
      budget -= size;
      out.push({ name: s.name, count: s.count, added: s.added, removed: s.removed, texts: s.texts });
    }
    return out.reverse();
  };
  const done = take(h.done);
  const undone = take(h.undone);
  return { done, undone };
}

function keptStep(s, rowCount) {
  const pos = (k) => Number.isInteger(k) && k >= 0 && k < rowCount;
  if (!s || typeof s !== 'object' || typeof s.name !== 'string') return null;
  const { added, removed, texts } = s;
  if (!Array.isArray(added) || !added.every(pos) || !Array.isArray(removed) || !removed.every(pos)) return null;
  if (!Array.isArray(texts) || !texts.every((t) => Array.isArray(t) && t.length === 3 && pos(t[0]) &&
    typeof t[1] === 'string' && typeof t[2] === 'string')) return null;
  return { name: s.name, count: Number(s.count) || 0, added, removed, texts };
}

// Puts a kept history ({ done, undone } as KV_undoToKept made it) back into h, bound to owner, for a
// list of rowCount results; anything malformed leaves h empty. Returns whether steps came back.
export function KV_undoFromKept(h, kept, owner, rowCount) {
  KV_undoClear(h, owner);
  if (!kept || typeof kept !== 'object') return false;
  const done = Array.isArray(kept.done) ? kept.done.map((s) => keptStep(s, rowCount)) : [];
  const undone = Array.isArray(kept.undone) ? kept.undone.map((s) => keptStep(s, rowCount)) : [];
  if (done.some((s) => !s) || undone.some((s) => !s)) return false;
  h.done.push(...done.slice(-h.limit));
  h.undone.push(...undone.slice(-h.limit));
  return h.done.length + h.undone.length > 0;
}
