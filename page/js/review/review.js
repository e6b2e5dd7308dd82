// The review step: runs the alignment, renders the review list and handles ticks, edits, bulk and quick operations.
import { state, KV_batchSaveCur } from '../workflow/state.js';
import { KV_invokeParts, KV_listen } from '../bridge/bridge.js';
import { KV_jsonPartsInSlices } from '../bridge/jsonslices.js';
import { KV_escapeHtml, KV_fmtTime } from '../workflow/util.js';
import { KV_errorText } from '../bridge/errors.js';
import { KV_highlight, KV_markupHtml } from './highlight.js';
import { KV_chipOf, KV_bulkApply, KV_runQuickOp } from './quickops.js';
import { KV_hasDiff, KV_isDefaultApplied, KV_editCount } from './results.js';
import { KV_punctPolicyOf, KV_PUNCT_POLICY_KEY } from './punctpolicy.js';
import { KV_loadDict, KV_dictInit, KV_dictOpen } from '../dictionary/dict.js';
import {
  reviewView, KV_visibleRows, KV_actionRows, KV_reviewAction, KV_recordRun, KV_rendered, KV_reviewChanged, KV_tickAction,
} from './reviewview.js';
import { KV_bulkRows, KV_filterActive } from './find.js';
import { KV_chunkRange } from './listwindow.js';
import { KV_stageClock } from '../bridge/stages.js';
import { KV_pairNoticeOf } from '../workflow/worknames.js';
import { KV_tell, KV_confirmDialog } from '../workflow/ask.js';

const $ = (id) => document.getElementById(id);
const esc = KV_escapeHtml;

// What a run needs from the workflow and the history, given by initReview.
let links = null;

// The fixed cells of a row (time, subtitle, source) depend only on texts and differences: keep them per result.
const cellCache = new WeakMap();

function fixedCells(r, sub) {
  const diffs = Array.isArray(r.diffs) ? r.diffs : [];
  const key = `${sub.start_ms}|${sub.end_ms}|${r.matched}|${diffs.length}`;
  const hit = cellCache.get(r);
  if (hit && hit.key === key && hit.sub === sub.text && hit.src === r.source_text && hit.diffs === diffs) {
    return hit.html;
  }
  const has = KV_hasDiff(r);
  const subHtml = has ? KV_highlight(sub.text, diffs, 'subtitle', { marks: true }) : KV_markupHtml(sub.text);
  let srcHtml;
  if (has) srcHtml = KV_highlight(r.source_text, diffs, 'source');
  else if (r.matched) srcHtml = esc(r.source_text);
  else srcHtml = '<span class="muted">未找到对应原文</span>';
  const html =
    `<div class="c-num">${esc(String(r.index ?? ''))}</div>` +
    `<div class="c-time">${KV_fmtTime(sub.start_ms)}<span class="t-end">\n→ ${KV_fmtTime(sub.end_ms)}</span></div>` +
    `<div class="c-sub"><div class="c-label">字幕（剪映识别）</div><div class="c-text">${subHtml}</div></div>` +
    `<div class="c-src"><div class="c-label">原文（校对依据）</div><div class="c-text">${srcHtml}</div></div>`;
  cellCache.set(r, { key, sub: sub.text, src: r.source_text, diffs, html });
  return html;
}

function rowHtml(r, sub, i, ticked) {
  const has = KV_hasDiff(r);
  let cls = r.matched ? (has ? 'row has-diff' : 'row') : 'row no-match';
  if (i === reviewView.current) cls += ' current';
  if (i === reviewView.hit) cls += ' find-hit';
  // The parser drops one line feed right after <textarea>: give it one so a leading line break survives.
  const fix = r.matched
    ? `<textarea class="fix" data-i="${i}" rows="2" spellcheck="false" placeholder="点击可直接编辑修正后文本">\n${esc(r.corrected_text)}</textarea>`
    : `<div class="c-text muted">${esc(sub.text)}（未修正）</div>`;
  const chip = KV_chipOf(r);
  const note = r.note ? ` title="${esc(r.note)}"` : '';
  // The proposal on one line, for the compact list (the edit box stays the place to change it).
  const changed = r.matched && r.corrected_text !== sub.text;
  const prop = r.matched
    ? `<div class="c-prop${changed ? ' changed' : ''}">${changed ? KV_markupHtml(r.corrected_text) : '<span class="muted">同字幕</span>'}</div>`
    : '<div class="c-prop"><span class="muted">未找到对应原文</span></div>';
  return `<div class="${cls}" data-i="${i}">${fixedCells(r, sub)}${prop}` +
    `<div class="c-fix"><div class="c-label">修正后文本</div>${fix}</div>` +
    '<div class="c-status"><label class="apply">' +
    `<input type="checkbox" class="ap" data-i="${i}"${ticked ? ' checked' : ''}${r.matched ? '' : ' disabled'}>` +
    `<span class="ap-label"> 应用修正</span></label><span class="conf-chip ${chip.cls}"${note}>${chip.text}</span></div></div>`;
}

// Rows are grouped in chunks of 20, and only the chunks near the view are in the document: one spacer
// above and one below stand for the height of all the others (measured once shown, estimated before),
// so a list of any length costs a few dozen rows to build, and scrolling swaps a chunk in or out at the
// edges of the window. A later render of the same results rebuilds the markup of the rows on show and
// replaces only those whose markup changed: a tick costs one row.
const CHUNK = 20;
const MARGIN_PX = 800;
const ROW_GUESS_PX = 150;
let view = null;

// The markup of list row j without its tick (what a tick does not change), and its tick.
function baseAt(j) {
  const i = view.idx[j];
  return rowHtml(state.results[i], state.subs[i], i, false);
}

function tickAt(j) {
  return state.applied.has(view.idx[j]);
}

// The markup of list row j as shown; remembers its parts for later patches.
function rowAt(j) {
  const base = baseAt(j);
  const tick = tickAt(j);
  view.html[j] = base;
  view.ticks[j] = tick;
  if (!tick) return base;
  const i = view.idx[j];
  return rowHtml(state.results[i], state.subs[i], i, true);
}

// Brings row j of a chunk element up to date: the whole row when its markup changed (returned
// true), the tick box alone when only the tick did.
function patchAt(el, j, start, tpl) {
  const base = baseAt(j);
  const tick = tickAt(j);
  const rowEl = el.children[j - start];
  if (base === view.html[j] && rowEl) {
    if (tick !== view.ticks[j]) {
      const box = rowEl.querySelector('input.ap');
      if (box) box.checked = tick;
      view.ticks[j] = tick;
    }
    return false;
  }
  tpl.innerHTML = rowAt(j);
  if (rowEl) el.replaceChild(tpl.content.firstElementChild, rowEl);
  return true;
}

function chunkEl(c) {
  const el = document.createElement('div');
  el.className = 'chunk';
  el.dataset.c = String(c);
  const parts = [];
  const end = Math.min(view.idx.length, (c + 1) * CHUNK);
  for (let j = c * CHUNK; j < end; j++) parts.push(rowAt(j));
  el.innerHTML = parts.join('');
  return el;
}

function chunkRows(c) {
  return Math.min(view.idx.length, (c + 1) * CHUNK) - c * CHUNK;
}

// Height of chunk c: measured, or the mean measured row height times its rows.
function heightOf(c) {
  const h = view.heights[c];
  if (h > 0) return h;
  const per = view.measuredRows > 0 ? view.measuredPx / view.measuredRows : ROW_GUESS_PX;
  return per * chunkRows(c);
}

function measure(c, el) {
  const h = el.offsetHeight;
  if (h <= 0) return;
  const old = view.heights[c];
  if (old > 0) {
    view.measuredPx += h - old;
  } else {
    view.measuredPx += h;
    view.measuredRows += chunkRows(c);
  }
  view.heights[c] = h;
}

function sumHeights(from, to) {
  let px = 0;
  for (let c = from; c < to; c++) px += heightOf(c);
  return px;
}

function setSpacers() {
  view.top.style.height = `${Math.round(sumHeights(0, view.a))}px`;
  view.bottom.style.height = `${Math.round(sumHeights(view.b, view.count))}px`;
}

// Shows chunks [a, b) and nothing else, keeping what is already there; the new chunks are measured
// now, or at the next frame when later is set (no second layout inside the render).
function showRange(a, b, later = false) {
  const { els } = view;
  for (const [c, el] of els) {
    if (c >= a && c < b) continue;
    // A text being edited leaves the document: its edit is finished first.
    if (el.contains(document.activeElement)) document.activeElement.blur();
    el.remove();
    els.delete(c);
  }
  const added = [];
  let before = view.bottom;
  for (let c = b - 1; c >= a; c--) {
    let el = els.get(c);
    if (!el) {
      el = chunkEl(c);
      els.set(c, el);
      view.list.insertBefore(el, before);
      added.push([c, el]);
    }
    before = el;
  }
  view.a = a;
  view.b = b;
  if (!later) for (const [c, el] of added) measure(c, el);
  setSpacers();
}

// The chunks that meet the view (with a margin), given the list's place in its scrolled box.
function wantedRange() {
  const { root, list, count } = view;
  if (count === 0) return [0, 0];
  const box = root ? root.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
  const at = list.getBoundingClientRect();
  // Not laid out (the panel hidden): the first chunk; the rest follows once it is shown.
  if (at.height === 0) return [0, Math.min(count, 1)];
  return KV_chunkRange(heightOf, count, box.top - at.top - MARGIN_PX, box.bottom - at.top + MARGIN_PX);
}

// Follows the scroll: the chunks near the view come in, the others go, the rows on show stay put. A far
// jump measures chunks never shown, which changes the estimated height of every chunk above them and so
// moves the new chunks away from the view: it follows again until the chunks on show meet the view.
function follow() {
  if (!view) return;
  for (let round = 0; round < 8; round++) {
    let measured = false;
    for (const [c, el] of view.els) {
      if (view.heights[c] > 0) continue;
      measure(c, el);
      measured = true;
    }
    if (measured) setSpacers();
    const [a, b] = wantedRange();
    if (a === view.a && b === view.b) return;
    // Keep the first row on show where it is, whatever the heights measured above it.
    const anchor = [...view.els.values()].find((el) => el.getBoundingClientRect().bottom > 0) || null;
    const y0 = anchor ? anchor.getBoundingClientRect().top : 0;
    showRange(a, b);
    if (anchor && anchor.isConnected && view.root) {
      const dy = anchor.getBoundingClientRect().top - y0;
      if (Math.abs(dy) >= 1) view.root.scrollTop += dy;
    }
  }
}

let frameAsked = false;
function onScroll() {
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(() => {
    frameAsked = false;
    follow();
  });
}

// The box that scrolls the list: its own in the compact layout, the main panel in the comfortable one.
function scrollRoot(list) {
  const own = list.closest('.list-scroll');
  const style = own && typeof getComputedStyle === 'function' ? getComputedStyle(own) : null;
  if (own && style && (style.overflowY === 'auto' || style.overflowY === 'scroll')) return own;
  return list.closest('.main') || null;
}

// Builds the list again from scratch (the layout changed: other heights, another scrolling box).
export function KV_relayoutList() {
  if (!view) return;
  const k = reviewView.current;
  view.stop?.();
  view = null;
  KV_renderList();
  if (k >= 0) KV_revealRow(k);
}

function buildList(list, idx) {
  view?.stop?.();
  const count = Math.ceil(idx.length / CHUNK);
  const root = scrollRoot(list);
  const keep = view && view.list === list && view.results === state.results ? view : null;
  view = {
    list, root, results: state.results, idx, count, html: new Array(idx.length), ticks: new Array(idx.length), els: new Map(), a: 0, b: 0,
    // Heights measured for the same rows (a filter change keeps the mean, not the chunks).
    heights: new Array(count).fill(0), measuredPx: keep ? keep.measuredPx / Math.max(1, keep.measuredRows) * CHUNK : 0,
    measuredRows: keep && keep.measuredRows > 0 ? CHUNK : 0,
    top: document.createElement('div'), bottom: document.createElement('div'), stop: null,
  };
  view.top.className = 'list-spacer';
  view.bottom.className = 'list-spacer';
  list.replaceChildren(view.top, view.bottom);
  // Without layout observers (no real window) every row is built.
  if (typeof ResizeObserver !== 'function' || typeof requestAnimationFrame !== 'function') {
    showRange(0, count);
    return;
  }
  showRange(...wantedRange(), true);
  onScroll();
  const target = root || window;
  target.addEventListener('scroll', onScroll, { passive: true });
  window.addEventListener('resize', onScroll);
  // The panel shown, the window resized: the view's height changed. A new width changes the rows'
  // heights: those measured at the old one no longer hold.
  // (The width is read here, after layout, never in the render: that would lay the new rows out twice.)
  const ro = new ResizeObserver(() => {
    if (view && view.list === list) {
      const width = list.clientWidth;
      if (view.width !== undefined && width !== view.width) {
        view.heights.fill(0);
        view.measuredPx = 0;
        view.measuredRows = 0;
      }
      view.width = width;
    }
    onScroll();
  });
  if (root) ro.observe(root);
  ro.observe(list);
  view.stop = () => {
    target.removeEventListener('scroll', onScroll);
    window.removeEventListener('resize', onScroll);
    ro.disconnect();
  };
}

// Brings the rows on show up to date: rows whose markup changed are replaced, a changed tick only
// sets its box.
function patchList() {
  const tpl = document.createElement('template');
  for (const [c, el] of view.els) {
    const start = c * CHUNK;
    const end = start + chunkRows(c);
    for (let j = start; j < end; j++) patchAt(el, j, start, tpl);
  }
}

// Brings the row of result position k up to date if it is on show (same results, no filter that it
// could leave); false when the list has to be rendered instead.
function patchRow(k) {
  if (!view || view.results !== state.results || view.list.firstChild !== view.top) return false;
  const j = view.idx[k] === k ? k : view.idx.indexOf(k);
  if (j < 0) return false;
  const c = Math.floor(j / CHUNK);
  const el = view.els.get(c);
  if (el) patchAt(el, j, c * CHUNK, document.createElement('template'));
  return true;
}

function sameRows(a, b) {
  if (a.length !== b.length) return false;
  for (let j = 0; j < a.length; j++) if (a[j] !== b[j]) return false;
  return true;
}

// How many rows the list shows (after the filter).
export function KV_shownRowCount() {
  return view && view.results === state.results ? view.idx.length : KV_visibleRows().length;
}

// Makes sure the row of result position k is in the document (its chunk built) and scrolls it to the
// middle of the view; returns the row, or null when the list does not show it.
export function KV_revealRow(k) {
  if (!view) return null;
  const j = view.idx.indexOf(k);
  if (j < 0) return null;
  const c = Math.floor(j / CHUNK);
  if (!view.els.has(c)) {
    // Scroll to where the chunk stands, then let the window follow.
    if (view.root) {
      const listTop = view.list.getBoundingClientRect().top - view.root.getBoundingClientRect().top + view.root.scrollTop;
      view.root.scrollTop = listTop + sumHeights(0, c) - view.root.clientHeight / 3;
    }
    const [a, b] = wantedRange();
    if (c >= a && c < b) showRange(a, b);
    else showRange(Math.max(0, c - 1), Math.min(view.count, c + 2));
  }
  const el = view.els.get(c);
  const row = el?.children[j - c * CHUNK] || null;
  row?.scrollIntoView({ block: 'center' });
  follow();
  return row && row.isConnected ? row : (view.els.get(c)?.children[j - c * CHUNK] || null);
}

// Renders the list from the results (a result without a subtitle is skipped): the rows near the view
// for a new list, or the changed rows only when the same results are already shown.
export function KV_renderList() {
  const list = $('list');
  const { results, subs } = state;
  const idx = KV_visibleRows();
  const same = view && view.list === list && view.results === results && list.firstChild === view.top &&
    sameRows(view.idx, idx);
  if (same) patchList();
  else buildList(list, idx);
  Object.assign(view, { subs, subCount: subs.length });
  $('list-empty').hidden = true;
}

// Fills the four statistics cards and shows them; counts ({ matched, diff }) when already known.
export function KV_updateStats(counts = null) {
  let matched = 0;
  let diff = 0;
  if (counts) ({ matched, diff } = counts);
  else {
    for (const r of state.results) {
      if (r.matched) matched++;
      if (KV_hasDiff(r)) diff++;
    }
  }
  $('st-total').textContent = String(state.subs.length);
  $('st-matched').textContent = String(matched);
  $('st-diff').textContent = String(diff);
  $('st-applied').textContent = String(state.applied.size);
  $('stats').hidden = false;
  KV_rendered();
}

// Renders the list and the statistics of the current results.
export function KV_renderResults() {
  KV_renderList();
  KV_updateStats();
}

// A tick or an edit changes only the applied count: no recount of the whole list.
function updateAppliedStat() {
  $('st-applied').textContent = String(state.applied.size);
  KV_rendered();
}

// Shows or hides the controls that only make sense with results: bulk buttons, quick bar, legend.
export function KV_showReviewTools(show) {
  for (const id of ['btn-apply-high', 'btn-apply-all', 'btn-ignore-all', 'qk-bar', 'legend']) {
    const el = $(id);
    if (el) el.hidden = !show;
  }
}

// Runs fn after the next frame has been painted (a timer when the page is not being painted).
function afterPaint(fn) {
  let ran = false;
  const once = () => { if (!ran) { ran = true; fn(); } };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(once, 0));
  setTimeout(once, 100);
}

// Empties the review when there are no results for what is loaded: no list, statistics or review
// tools, export disabled, text in the empty-state line.
export function KV_clearReview(text) {
  showPairNotice('');
  view?.stop?.();
  view = null;
  $('list').innerHTML = '';
  $('stats').hidden = true;
  KV_showReviewTools(false);
  $('al-next').disabled = true;
  const empty = $('list-empty');
  empty.textContent = text;
  empty.hidden = false;
}

function setProgress(done, total) {
  const pct = total > 0 ? Math.round((done / total) * 100) : 0;
  $('progress').hidden = false;
  $('progress-fill').style.width = `${Math.max(0, Math.min(100, pct))}%`;
  const empty = $('list-empty');
  empty.textContent = `正在校对… ${done}/${total}`;
}

// The line saying the subtitles and the script do not look like a pair ('' hides it).
function showPairNotice(text) {
  const el = $('pair-notice');
  if (!el) return;
  el.textContent = text;
  el.hidden = !text;
}

// Runs the alignment of the current file, the page passes, the default applied set and the list.
export async function KV_runAlign() {
  if (state.running) return;
  const edits = KV_editCount(state.results);
  if (edits > 0 && !(await KV_confirmDialog(`重新校对会丢弃 ${edits} 处手动修改`, { ok: '重新校对', danger: true }))) return;
  if (state.running) return;
  state.running = true;
  const clock = KV_stageClock('check');
  const btn = $('btn-run');
  btn.disabled = true;
  $('progress-fill').style.width = '0%';
  $('progress').hidden = false;
  view?.stop?.();
  view = null;
  $('list').innerHTML = '';
  const prev = { subs: state.subs, results: state.results, applied: state.applied };
  const empty = $('list-empty');
  empty.textContent = '正在校对…';
  empty.hidden = false;
  let unlisten = null;
  try {
    unlisten = await KV_listen('align-progress', (ev) => {
      const p = ev?.payload ?? {};
      setProgress(Number(p.done) || 0, Number(p.total) || 0);
    });
    const opts = { mode: $('opt-smart')?.checked ? 'robust' : 'exact' };
    // The review rules run natively right after the alignment, in the same call.
    const review = {
      policy: KV_punctPolicy(), flag_punct: $('opt-punct').checked, high: $('opt-high').checked,
      preset: state.preset, dict: KV_loadDict(),
    };
    clock.mark('start');
    // The arguments' text is built a slice at a time, so the window answers other calls meanwhile.
    const argsParts = await KV_jsonPartsInSlices({ subtitles: state.subs, source: state.source, opts, review },
      { sliceItems: 2000 });
    const answer = await KV_invokeParts('kv_run_review', argsParts);
    clock.mark('answer');
    const results = answer?.results;
    if (!Array.isArray(results) || !Array.isArray(answer.applied)) throw new Error('结果格式不正确');
    // The texts as the run left them: what 还原 goes back to and what counts as an edit.
    for (const r of results) r._orig = r.corrected_text;
    const prepared = { applied: new Set(answer.applied), matched: answer.counts.matched, diff: answer.counts.diff };
    clock.mark('passes');
    state.results = results;
    state.applied = prepared.applied;
    // The review tools' lists came with the run: nothing to ask for while they match these results.
    state.reviewLists = { results, source: state.source, groups: answer.groups, unplaced: answer.unplaced, unread: answer.unread };
    reviewView.current = -1;
    reviewView.hit = -1;
    KV_recordRun(prev);
    state.historyId = null;
    const item = state.batch[state.cur];
    if (item) {
      KV_batchSaveCur();
      item.aligned = true;
      links.renderBatchChips();
    }
    clock.mark('prepared');
    KV_renderList();
    clock.mark('list');
    KV_updateStats(prepared);
    clock.mark('statistics');
    KV_showReviewTools(true);
    $('al-next').disabled = false;
    // A wrong pair is said at once; the review opens all the same.
    showPairNotice(KV_pairNoticeOf(results, state.subs, state.source));
    // The save starts once the list has been painted, so it never delays the list; the page awaits it
    // nowhere, and it settles every failure itself.
    afterPaint(() => {
      clock.mark('painted');
      clock.done();
      links.saveHistory();
    });
  } catch (err) {
    empty.textContent = `校对失败：${KV_errorText(err)}`;
    KV_tell(`校对失败：${KV_errorText(err)}`);
  } finally {
    state.running = false;
    btn.disabled = false;
    $('progress').hidden = true;
    if (typeof unlisten === 'function') {
      try { unlisten(); } catch { /* already gone */ }
    }
  }
}

// Runs one quick operation ('punct', 'space', 'half', 'reset') on every matched result and reports it.
export function KV_quickOp(op) {
  const msg = KV_reviewAction(QUICK_NAMES[op] || op, () => {
    const rows = KV_actionRows();
    return KV_runQuickOp(op, rows, state.applied, rows === state.results ? null : KV_visibleRows());
  });
  KV_renderResults();
  KV_tell(msg);
}

const QUICK_NAMES = { punct: '去除所有标点', space: '去除多余空格', half: '统一全角/半角', reset: '还原修正文本' };
const BULK_NAMES = { high: '仅应用高置信', all: '全部应用', none: '全部忽略' };

// A bulk action on every row, or on the filtered rows when a filter is on; one undo step.
export function KV_bulk(kind) {
  // Only "全部忽略" can untick a row the user changed: it asks first.
  const edits = kind === 'none' ? KV_editCount(state.results.filter((r, k) => state.applied.has(k))) : 0;
  if (edits > 0) {
    return KV_confirmDialog(`全部忽略会取消 ${edits} 处手动修改的应用，这些修改将不会导出。确定？`, { ok: '全部忽略', danger: true })
      .then((ok) => { if (ok) bulkNow(kind); });
  }
  bulkNow(kind);
  return Promise.resolve();
}

function bulkNow(kind) {
  KV_reviewAction(BULK_NAMES[kind], () => {
    const rows = KV_actionRows();
    if (rows === state.results) KV_bulkApply(kind, state.results, state.applied);
    else KV_bulkRows(kind, rows, state.applied, KV_isDefaultApplied, KV_visibleRows());
  });
  KV_renderResults();
}

function onTick(ev) {
  const box = ev.target;
  if (!box.classList?.contains('ap')) return;
  const r = state.results[Number(box.dataset.i)];
  if (!r || !r.matched) {
    box.checked = false;
    return;
  }
  KV_toggleTick(Number(box.dataset.i), box.checked);
}

// Ticks (on) or unticks the row at result position k as one undo step; a row not matched stays as it is.
export function KV_toggleTick(k, on = undefined) {
  const r = state.results[k];
  if (!r || !r.matched) return;
  const want = on === undefined ? !state.applied.has(k) : on;
  KV_tickAction(k, want);
  // A filter may let the row in or out: the list follows; without one only this row changes.
  if (KV_filterActive(reviewView.filter) || !patchRow(k)) KV_renderList();
  updateAppliedStat();
}

// Typing stores the text and ticks the row without rebuilding anything, so the box keeps its focus.
function onType(ev) {
  const box = ev.target;
  if (!box.classList?.contains('fix')) return;
  const k = Number(box.dataset.i);
  const r = state.results[k];
  if (!r || !r.matched) return;
  r.corrected_text = box.value;
  KV_reviewChanged();
  if (!state.applied.has(k)) {
    state.applied.add(k);
    const tick = box.closest('.row')?.querySelector('input.ap');
    if (tick) tick.checked = true;
    updateAppliedStat();
  }
}

// The chosen subtitle punctuation policy (kept in local storage).
export function KV_punctPolicy() {
  try {
    return KV_punctPolicyOf(localStorage.getItem(KV_PUNCT_POLICY_KEY));
  } catch (_) {
    return KV_punctPolicyOf(null);
  }
}

function bindPunctPolicy() {
  const sel = $('opt-punct-policy');
  if (!sel) return;
  sel.value = KV_punctPolicy();
  sel.addEventListener('change', () => {
    try {
      localStorage.setItem(KV_PUNCT_POLICY_KEY, KV_punctPolicyOf(sel.value));
    } catch (_) {
      // Without storage the choice holds for this session only.
    }
    // The policy shapes the texts of a run: results on show are made again under it.
    if (state.results.length > 0 && state.subs.length > 0 && state.source) KV_runAlign();
  });
}

// Binds the controls of the review step and the dictionary. renderBatchChips redraws the batch's chips
// (a file was aligned), saveHistory stores the finished run and never fails.
export function initReview({ renderBatchChips, saveHistory }) {
  links = { renderBatchChips, saveHistory };
  $('btn-run').addEventListener('click', () => KV_runAlign());
  $('btn-apply-high').addEventListener('click', () => KV_bulk('high'));
  $('btn-apply-all').addEventListener('click', () => KV_bulk('all'));
  $('btn-ignore-all').addEventListener('click', () => KV_bulk('none'));
  for (const op of ['punct', 'space', 'half', 'reset']) {
    $(`qk-${op}`).addEventListener('click', () => KV_quickOp(op));
  }
  const preset = $('opt-preset');
  preset.value = state.preset;
  preset.addEventListener('change', () => { state.preset = preset.value; });
  $('btn-dict').addEventListener('click', () => KV_dictOpen());
  const list = $('list');
  list.addEventListener('change', onTick);
  list.addEventListener('input', onType);
  bindPunctPolicy();
  KV_dictInit();
}
