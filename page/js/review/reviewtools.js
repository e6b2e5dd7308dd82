// The review list's tools: undo and redo buttons, the keyboard, the find bar, the filters, the groups of
// identical proposals and the key list. The rules live in undo.js, keys.js, find.js and groups.js; the
// groups and the lists of what the script does not back come from the review library (kv_review_lists).
import { state } from '../workflow/state.js';
import { KV_renderResults, KV_renderList, KV_revealRow, KV_toggleTick, KV_shownRowCount } from './review.js';
import {
  reviewView, reviewUndo, KV_visibleRows, KV_reviewAction, KV_recordEdit, KV_reviewUndo, KV_reviewRedo,
  KV_onUndoChange, KV_onRender, KV_onReviewChange, KV_currentChanged,
} from './reviewview.js';
import { KV_undoTitle } from './undo.js';
import { KV_KEY_HELP, KV_keyCommand, KV_needsHuman, KV_isDiffRow, KV_stepRow } from './keys.js';
import { KV_filterActive, KV_findHits, KV_hitCount, KV_bandCounts, KV_leastCut, KV_bandLabel } from './find.js';
import { KV_groupTicks, KV_setGroup } from './groups.js';
import { KV_invoke } from '../bridge/bridge.js';
import { KV_escapeHtml, KV_fmtTime } from '../workflow/util.js';
import { KV_focusList, KV_bindMaskClose } from '../workflow/modal.js';

const $ = (id) => document.getElementById(id);

// The groups of the results shown (recomputed when the result list changes, not on every tick).
let groups = { results: null, list: [] };
// The find bar's hits, recomputed when the query or the rows change.
let find = { hits: [], at: -1 };
// The row being edited: position, text and tick when its text got the focus.
let editing = null;

// --- current row, find hit -------------------------------------------------------------------------

function markRow(cls, k) {
  for (const el of document.querySelectorAll(`#list .row.${cls}`)) el.classList.remove(cls);
  if (k < 0) return null;
  const row = KV_revealRow(k);
  row?.classList.add(cls);
  return row;
}

// Makes the row at result position k the current one: marked and scrolled into view.
export function KV_setCurrentRow(k) {
  reviewView.current = k;
  const row = markRow('current', k);
  KV_currentChanged();
  return row;
}

function move(dir, test) {
  const k = KV_stepRow(KV_visibleRows(), state.results, reviewView.current, dir, test);
  if (k >= 0) KV_setCurrentRow(k);
  return k;
}

// --- undo and redo -----------------------------------------------------------------------------------

function refreshUndo() {
  const undo = $('btn-undo');
  const redo = $('btn-redo');
  if (!undo || !redo) return;
  const own = reviewUndo.owner === state.subs;
  undo.disabled = !own || reviewUndo.done.length === 0;
  redo.disabled = !own || reviewUndo.undone.length === 0;
  undo.title = own ? KV_undoTitle(reviewUndo) : '撤销';
  redo.title = own ? KV_undoTitle(reviewUndo, true) : '重做';
}

function undoRedo(redo) {
  if (editing) document.activeElement?.blur?.();
  const step = redo ? KV_reviewRedo() : KV_reviewUndo();
  if (step) KV_renderResults();
  refreshUndo();
  return step;
}

// --- filters -------------------------------------------------------------------------------------------

function readFilter() {
  return {
    types: [...document.querySelectorAll('#rv-tools .flt-type')].filter((b) => b.checked).map((b) => b.value),
    band: $('flt-band').value,
    cut: $('flt-band').value === 'least' ? KV_leastCut(state.results) : -1,
    edited: $('flt-edited').checked,
    ticked: $('flt-ticked').value,
  };
}

const BULK_IDS = ['btn-apply-high', 'btn-apply-all', 'btn-ignore-all'];

// The band options say what share of the rows each holds (built once per result list).
let bandsFor = null;
const BAND_NAMES = { hi: '高置信', mid: '中置信', low: '低置信', none: '未匹配' };
function refreshBands() {
  if (bandsFor === state.results) return;
  bandsFor = state.results;
  const counts = KV_bandCounts(state.results);
  for (const opt of $('flt-band').options) {
    const name = BAND_NAMES[opt.value];
    if (name) opt.textContent = KV_bandLabel(name, counts[opt.value], counts.total);
  }
  const least = $('flt-band').querySelector('option[value="least"]');
  const cut = KV_leastCut(state.results);
  if (least) least.textContent = cut >= 0 ? `最不确定的 10%（置信度 ≤ ${cut.toFixed(2)}）` : '最不确定的 10%';
}

// The bulk buttons and the note say whether they act on every row or on the filtered ones.
function refreshFilterNote() {
  const active = KV_filterActive(reviewView.filter);
  const n = active ? KV_shownRowCount() : 0;
  for (const id of BULK_IDS) {
    const b = $(id);
    if (!b) continue;
    if (b.dataset.label === undefined) b.dataset.label = b.textContent;
    b.textContent = active ? `${b.dataset.label}（对筛选出的 ${n} 条）` : b.dataset.label;
  }
  const qk = document.querySelector('#qk-bar .qk-note');
  if (qk) {
    if (qk.dataset.label === undefined) qk.dataset.label = qk.textContent;
    qk.textContent = active ? `批量作用于筛选出的 ${n} 条中已匹配的条目，并自动勾选应用` : qk.dataset.label;
  }
  const note = $('filter-note');
  note.hidden = !active;
  note.textContent = active
    ? `筛选出 ${n} 条（共 ${state.results.length} 条）：批量与快捷操作只作用于筛选出的条目，统计仍为全部条目`
    : '';
  $('flt-clear').disabled = !active;
}

function applyFilter() {
  reviewView.filter = readFilter();
  find = { hits: [], at: -1 };
  KV_renderList();
  refreshFilterNote();
  refreshFind(false);
}

function clearFilter() {
  for (const b of document.querySelectorAll('#rv-tools .flt-type')) b.checked = false;
  $('flt-band').value = '';
  $('flt-edited').checked = false;
  $('flt-ticked').value = '';
  applyFilter();
}

// --- find ----------------------------------------------------------------------------------------------

// Bumped by every change of the review: the find bar's hits are computed again after one.
let reviewVersion = 0;

function refreshFind(keep = true) {
  const q = $('find-input').value;
  if (!q) {
    find = { hits: [], at: -1 };
    $('find-count').textContent = KV_hitCount(find.hits, find.at);
    return;
  }
  const prevRow = keep && find.at >= 0 ? find.hits[find.at] : -1;
  const key = { q, results: state.results, filter: reviewView.filter, version: reviewVersion };
  const same = find.key && Object.keys(key).every((n) => find.key[n] === key[n]);
  const hits = same ? find.hits : KV_findHits(state.results, state.subs, q, KV_visibleRows());
  find = { hits, at: prevRow >= 0 ? hits.indexOf(prevRow) : -1, key };
  $('find-count').textContent = KV_hitCount(find.hits, find.at);
}

// Marks every place of the query in the texts of a row (letters regardless of case); the marks go
// with the row's next render, or when the find bar closes.
function markFound(row, query) {
  for (const m of document.querySelectorAll('#list mark.find-mark')) m.replaceWith(...m.childNodes);
  const q = String(query ?? '').toLowerCase();
  if (!row || !q) return;
  const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT, {
    acceptNode: (n) => (n.parentElement?.closest('.c-text, .c-prop') ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT),
  });
  const nodes = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
  for (const node of nodes) {
    const text = node.data;
    const lower = text.toLowerCase();
    let at = lower.indexOf(q);
    if (at < 0 || lower.length !== text.length) continue;
    const frag = document.createDocumentFragment();
    let last = 0;
    while (at >= 0) {
      frag.append(text.slice(last, at));
      const m = document.createElement('mark');
      m.className = 'find-mark';
      m.textContent = text.slice(at, at + q.length);
      frag.append(m);
      last = at + q.length;
      at = lower.indexOf(q, last);
    }
    frag.append(text.slice(last));
    node.replaceWith(frag);
  }
}

// Goes to the next (dir 1) or previous hit of the find bar after the current row; returns its position.
export function KV_findNext(dir = 1) {
  refreshFind();
  const { hits } = find;
  if (hits.length === 0) {
    markRow('find-hit', -1);
    return -1;
  }
  let at;
  if (find.at >= 0) at = (find.at + dir + hits.length) % hits.length;
  else {
    const from = reviewView.current;
    at = dir > 0 ? hits.findIndex((k) => k > from) : hits.findLastIndex((k) => k < from);
    if (at < 0) at = dir > 0 ? 0 : hits.length - 1;
  }
  find.at = at;
  const k = hits[at];
  reviewView.hit = k;
  reviewView.current = k;
  // One reveal for both marks.
  for (const el of document.querySelectorAll('#list .row.current')) el.classList.remove('current');
  const row = markRow('find-hit', k);
  row?.classList.add('current');
  markFound(row, $('find-input').value);
  KV_currentChanged();
  $('find-count').textContent = KV_hitCount(hits, at);
  return k;
}

function openFind() {
  $('find-bar').hidden = false;
  const input = $('find-input');
  input.focus();
  input.select();
}

function closeFind() {
  const bar = $('find-bar');
  // The focus may not stay in a box that is no longer shown: the keys would go nowhere.
  const had = bar.contains(document.activeElement);
  bar.hidden = true;
  reviewView.hit = -1;
  markRow('find-hit', -1);
  markFound(null, '');
  if (had) KV_focusList();
}

// --- groups ----------------------------------------------------------------------------------------------

function renderGroups() {
  const box = $('groups');
  if (groups.results !== state.results) {
    // Not ready yet: the lists are asked for after the paint (prepareSide), which renders again.
    $('groups').hidden = true;
    prepareSide();
    return;
  }
  const list = groups.list;
  box.hidden = list.length === 0 || $('legend').hidden;
  if (box.hidden) return;
  const el = $('groups-list');
  const shown = list.slice(0, 60);
  // Built once per result list; a tick only sets the boxes again.
  if (groups.built !== el || el.children.length !== shown.length) {
    el.innerHTML = shown.map((g, n) =>
      `<label class="grp" title="勾选或取消本组全部 ${g.rows.length} 条"><input type="checkbox" class="grp-tick" data-g="${n}"> ` +
      `<span class="grp-from">${KV_escapeHtml(g.from)}</span>→<span class="grp-to">${KV_escapeHtml(g.to)}</span>` +
      `<b class="grp-n">${g.rows.length}</b> 条</label>`).join('');
    groups.built = el;
  }
  const boxes = el.querySelectorAll('input.grp-tick');
  shown.forEach((g, n) => {
    const ticks = KV_groupTicks(g, state.results, state.applied);
    const b = boxes[n];
    b.checked = ticks === 'all';
    b.indeterminate = ticks === 'some';
  });
  $('groups-count').textContent = String(list.length);
}

// Ticks or unticks every row of the group shown at place n, as one undo step.
export function KV_groupTick(n, on) {
  const g = groups.list[n];
  if (!g) return;
  KV_reviewAction(`${on ? '勾选' : '取消勾选'}相同修正 ${g.from}→${g.to}`, () => KV_setGroup(g, state.results, state.applied, on));
  KV_renderResults();
}

// --- what the script does not back ------------------------------------------------------------------

const UB_SHOWN = 300;
let unbacked = { results: null, subs: [], src: [] };

function renderUnbacked() {
  const box = $('unbacked');
  // The lists depend on the results only, not on ticks or texts: built once per result list.
  if (unbacked.results === state.results && unbacked.source === state.source) {
    box.hidden = $('legend').hidden || (unbacked.subs.length === 0 && unbacked.src.length === 0);
    if (unbacked.shown) return;
  } else {
    box.hidden = true;
    prepareSide();
    return;
  }
  unbacked.shown = true;
  const { subs, src } = unbacked;
  box.hidden = $('legend').hidden || (subs.length === 0 && src.length === 0);
  $('ub-subs-count').textContent = String(subs.length);
  $('ub-src-count').textContent = String(src.length);
  const more = (n) => (n > UB_SHOWN ? `<li class="ub-more">另有 ${n - UB_SHOWN} 条</li>` : '');
  $('ub-subs').innerHTML = (subs.length ? subs.slice(0, UB_SHOWN).map((u) => {
    const time = KV_fmtTime(state.subs[u.k]?.start_ms ?? 0);
    return `<li><button type="button" class="ub-item" data-k="${u.k}"><span class="ub-time">${KV_escapeHtml(time)}</span>` +
      `${KV_escapeHtml(u.text)}</button></li>`;
  }).join('') : '<li class="ub-none">没有</li>') + more(subs.length);
  $('ub-src').innerHTML = (src.length ? src.slice(0, UB_SHOWN).map((p) =>
    `<li><button type="button" class="ub-item" data-k="${p.near}">${KV_escapeHtml(p.line)}</button></li>`).join('')
    : '<li class="ub-none">没有</li>') + more(src.length);
}

// The groups and the unbacked lists of new results, asked of the review library after the list has been
// painted (a run brings them with its answer), then shown; given up when other results came meanwhile
// (their render asks again).
let sidePending = null;
async function prepareSide() {
  const { results, subs, source } = state;
  if (sidePending === results) return;
  sidePending = results;
  await new Promise((resolve) => afterPaint(resolve));
  let side = state.reviewLists;
  try {
    if (!side || side.results !== results || side.source !== source) {
      side = await KV_invoke('kv_review_lists', { subtitles: subs, results, source });
    }
  } catch (_) {
    side = { groups: [], unplaced: [], unread: [] };  // the tools stay hidden; the list itself is unaffected
  }
  if (sidePending === results) sidePending = null;
  if (state.results !== results || state.source !== source || state.subs !== subs) return;
  // Kept with the results, so the other views (the media strip) read the same lists.
  if (side !== state.reviewLists) state.reviewLists = { results, source, groups: side.groups, unplaced: side.unplaced, unread: side.unread };
  groups = { results, list: side.groups, built: null };
  unbacked = { results, source, subs: side.unplaced, src: side.unread };
  renderGroups();
  renderUnbacked();
}

function jumpTo(k) {
  if (k < 0) return;
  if (!KV_visibleRows().includes(k)) clearFilter();
  KV_setCurrentRow(k);
}

// --- keyboard --------------------------------------------------------------------------------------------

function focusPlace() {
  if (document.querySelector('.modal-mask:not([hidden])')) return 'dialog';
  const el = document.activeElement;
  if (!el || el === document.body) return 'list';
  if (el.matches?.('#list textarea.fix')) return 'edit';
  if (el.isContentEditable || el.matches?.('textarea, select, input:not([type=checkbox]):not([type=radio]):not([type=button])')) {
    return 'field';
  }
  if (!el.closest?.('#list') && el.matches?.('button, a, summary, input, label')) return 'control';
  return 'list';
}

function editCurrent() {
  const k = reviewView.current;
  if (k < 0) return;
  const row = KV_setCurrentRow(k);
  const box = row?.querySelector('textarea.fix');
  if (!box) return;
  box.focus();
  box.setSelectionRange(box.value.length, box.value.length);
}

function leaveEdit() {
  const box = document.activeElement;
  if (box?.matches?.('#list textarea.fix')) box.blur();
}

// Runs one keyboard command; returns whether it was handled.
export function KV_keyRun(cmd) {
  switch (cmd) {
    case 'next': move(1, KV_isDiffRow); return true;
    case 'prev': move(-1, KV_isDiffRow); return true;
    case 'next-human': move(1, KV_needsHuman); return true;
    case 'prev-human': move(-1, KV_needsHuman); return true;
    case 'tick':
      if (reviewView.current >= 0) {
        KV_toggleTick(reviewView.current);
        KV_setCurrentRow(reviewView.current);
      }
      return true;
    case 'edit': editCurrent(); return true;
    case 'leave': leaveEdit(); return true;
    case 'leave-next': leaveEdit(); move(1, KV_isDiffRow); return true;
    case 'undo': undoRedo(false); return true;
    case 'redo': undoRedo(true); return true;
    case 'find': openFind(); return true;
    case 'help': $('keys-modal').hidden = false; return true;
    case 'close':
      if (!$('find-bar').hidden) { closeFind(); return true; }
      return false;
    default: return false;
  }
}

function onKey(ev) {
  if (state.step !== 3 || state.results.length === 0 || $('panel-3')?.hidden) return;
  const cmd = KV_keyCommand(ev, focusPlace());
  if (cmd && KV_keyRun(cmd)) ev.preventDefault();
}

// --- edits as undo steps ------------------------------------------------------------------------------

function onFocusIn(ev) {
  const box = ev.target;
  if (!box.matches?.('textarea.fix')) return;
  const k = Number(box.dataset.i);
  const r = state.results[k];
  if (!r) return;
  editing = { k, text: r.corrected_text, applied: state.applied.has(k), results: state.results };
  reviewView.current = k;
  for (const el of document.querySelectorAll('#list .row.current')) el.classList.remove('current');
  box.closest('.row')?.classList.add('current');
  KV_currentChanged();
}

function onFocusOut(ev) {
  if (!ev.target.matches?.('textarea.fix') || !editing) return;
  const e = editing;
  editing = null;
  if (e.results === state.results) KV_recordEdit(e.k, e.text, e.applied);
}

// Runs fn once the next frame has been painted (a timer where nothing is painted).
function afterPaint(fn) {
  if (typeof requestAnimationFrame !== 'function') {
    setTimeout(fn, 0);
    return;
  }
  requestAnimationFrame(() => setTimeout(fn, 0));
}

// --- binding ------------------------------------------------------------------------------------------------

function syncShown() {
  const show = !$('legend').hidden;
  $('rv-tools').hidden = !show;
  $('side').hidden = !show;
  if (!show) {
    $('groups').hidden = true;
    $('unbacked').hidden = true;
    $('filter-note').hidden = true;
    closeFind();
  }
}

// Binds the tools of the review list.
export function initReviewTools() {
  $('keys-table').innerHTML = KV_KEY_HELP.map(([k, t]) =>
    `<tr><td>${k.split(' / ').map((one) => `<kbd>${KV_escapeHtml(one)}</kbd>`).join(' ')}</td><td>${KV_escapeHtml(t)}</td></tr>`).join('');
  $('btn-undo').addEventListener('click', () => undoRedo(false));
  $('btn-redo').addEventListener('click', () => undoRedo(true));
  $('btn-find').addEventListener('click', openFind);
  $('btn-keys').addEventListener('click', () => { $('keys-modal').hidden = false; });
  $('keys-close').addEventListener('click', () => { $('keys-modal').hidden = true; });
  KV_bindMaskClose(['keys-modal']);
  for (const el of document.querySelectorAll('#rv-tools .flt-type, #flt-band, #flt-edited, #flt-ticked')) {
    el.addEventListener('change', applyFilter);
  }
  $('flt-clear').addEventListener('click', clearFilter);
  const input = $('find-input');
  input.addEventListener('input', () => refreshFind(false));
  input.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      KV_findNext(ev.shiftKey ? -1 : 1);
    } else if (ev.key === 'Escape') {
      ev.preventDefault();
      closeFind();
    }
  });
  $('find-next').addEventListener('click', () => KV_findNext(1));
  $('find-prev').addEventListener('click', () => KV_findNext(-1));
  $('find-close').addEventListener('click', closeFind);
  $('groups-list').addEventListener('change', (ev) => {
    const b = ev.target;
    if (b.classList?.contains('grp-tick')) KV_groupTick(Number(b.dataset.g), b.checked);
  });
  $('unbacked').addEventListener('click', (ev) => {
    const item = ev.target.closest?.('.ub-item');
    if (item) jumpTo(Number(item.dataset.k));
  });
  const list = $('list');
  // A click in a row makes it the current row for the keyboard.
  list.addEventListener('click', (ev) => {
    const row = ev.target.closest?.('.row');
    if (!row || reviewView.current === Number(row.dataset.i)) return;
    reviewView.current = Number(row.dataset.i);
    for (const el of list.querySelectorAll('.row.current')) el.classList.remove('current');
    list.querySelector(`.row[data-i="${reviewView.current}"]`)?.classList.add('current');
    KV_currentChanged();
  });
  list.addEventListener('focusin', onFocusIn);
  list.addEventListener('focusout', onFocusOut);
  document.addEventListener('keydown', onKey);
  KV_onUndoChange(refreshUndo);
  KV_onReviewChange(() => { reviewVersion++; });
  KV_onRender(() => {
    syncShown();
    refreshBands();
    refreshUndo();
    refreshFilterNote();
    // New results: the groups and the two lists come after the list is painted.
    if (groups.results === state.results && unbacked.results === state.results && unbacked.source === state.source) {
      renderGroups();
      renderUnbacked();
    } else {
      prepareSide();
    }
    if (!$('find-bar').hidden) refreshFind();
  });
  // The reset and a history load show or hide the legend without rendering: follow it.
  if (typeof MutationObserver === 'function') {
    new MutationObserver(syncShown).observe($('legend'), { attributes: true, attributeFilter: ['hidden'] });
  }
  syncShown();
  refreshUndo();
}
