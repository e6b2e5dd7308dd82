// The review step: runs the alignment, renders the review list and handles ticks, edits, bulk and quick operations.
import { state, KV_batchSaveCur } from './state.js';
import { KV_invokeText, KV_listen } from './bridge.js';
import { KV_jsonInSlices } from './jsonslices.js';
import { KV_escapeHtml, KV_fmtTime } from './util.js';
import { KV_errorText } from './errors.js';
import { KV_highlight } from './highlight.js';
import { KV_highPrecisionPass, KV_wordPass } from './passes.js';
import { KV_chipOf, KV_bulkApply, KV_runQuickOp } from './quickops.js';
import { KV_hasDiff, KV_defaultApplied, KV_isDefaultApplied, KV_editCount } from './results.js';
import { KV_applyPunctPolicy, KV_punctPolicyOf, KV_PUNCT_POLICY_KEY } from './punctpolicy.js';
import { KV_loadDict, KV_dictInit, KV_dictOpen } from './dict.js';
import {
  reviewView, KV_visibleRows, KV_actionRows, KV_reviewAction, KV_recordRun, KV_rendered,
} from './reviewview.js';
import { KV_bulkRows } from './find.js';
import { KV_stageClock } from './stages.js';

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
  const subHtml = has ? KV_highlight(sub.text, diffs, 'subtitle') : esc(sub.text);
  let srcHtml;
  if (has) srcHtml = KV_highlight(r.source_text, diffs, 'source');
  else if (r.matched) srcHtml = esc(r.source_text);
  else srcHtml = '<span class="muted">未找到对应原文</span>';
  const html =
    `<div class="c-time">${KV_fmtTime(sub.start_ms)}\n→ ${KV_fmtTime(sub.end_ms)}</div>` +
    `<div class="c-sub"><div class="c-label">字幕（剪映识别）</div><div class="c-text">${subHtml}</div></div>` +
    `<div class="c-src"><div class="c-label">原文（校对依据）</div><div class="c-text">${srcHtml}</div></div>`;
  cellCache.set(r, { key, sub: sub.text, src: r.source_text, diffs, html });
  return html;
}

function rowHtml(r, sub, i) {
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
  return `<div class="${cls}" data-i="${i}">${fixedCells(r, sub)}` +
    `<div class="c-fix"><div class="c-label">修正后文本</div>${fix}</div>` +
    '<div class="c-status"><label class="apply">' +
    `<input type="checkbox" class="ap" data-i="${i}"${state.applied.has(r.index) ? ' checked' : ''}${r.matched ? '' : ' disabled'}>` +
    ` 应用修正</label><span class="conf-chip ${chip.cls}"${note}>${chip.text}</span></div></div>`;
}

// Rows are grouped in chunks. A rebuild inserts the whole list in one go, but only the first chunk
// carries its rows; the others are sized placeholders whose rows are built and inserted when they come
// near the view, and dropped again (keeping their height) when they are far from it, so the document
// holds a few dozen rows whatever the length of the file. A later render of the same results rebuilds
// the markup of the rows on show and replaces only those whose markup changed: a tick costs one row.
const CHUNK = 20;
const FIRST_CHUNKS = 1;
const ROW_GUESS_PX = 150;
let view = null;

function rowAt(j) {
  const i = view.idx[j];
  return rowHtml(state.results[i], state.subs[i], i);
}

function fillChunk(c) {
  if (!view || c.filled) return;
  const parts = [];
  for (let j = c.start; j < c.end; j++) parts.push(view.html[j] = rowAt(j));
  c.el.innerHTML = parts.join('');
  c.el.style.height = '';
  c.el.classList.remove('pending');
  c.filled = true;
  view.filled.add(c);
}

function emptyChunk(c) {
  if (!c.filled || c.el.contains(document.activeElement)) return;
  const h = c.el.offsetHeight;
  if (h <= 0) return;
  c.el.style.height = `${h}px`;
  c.el.innerHTML = '';
  c.el.classList.add('pending');
  c.filled = false;
  view?.filled.delete(c);
}

function buildList(list, idx) {
  view?.observer?.disconnect();
  // filled: the chunks whose rows are in the document, so a re-render never walks the whole list.
  view = { list, results: state.results, idx, html: new Array(idx.length), chunks: [], filled: new Set(), observer: null };
  const { chunks, html } = view;
  const parts = [];
  for (let start = 0, k = 0; start < idx.length; start += CHUNK, k++) {
    const end = Math.min(start + CHUNK, idx.length);
    const filled = k < FIRST_CHUNKS;
    chunks.push({ start, end, filled, el: null });
    if (!filled) {
      parts.push(`<div class="chunk pending" data-c="${k}"></div>`);
      continue;
    }
    let rows = '';
    for (let j = start; j < end; j++) rows += (html[j] = rowAt(j));
    parts.push(`<div class="chunk" data-c="${k}">${rows}</div>`);
  }
  list.innerHTML = parts.join('');
  const els = list.children;
  chunks.forEach((c, k) => {
    c.el = els[k];
    if (c.filled) view.filled.add(c);
  });
  if (chunks.length <= FIRST_CHUNKS) return;
  // Size the placeholders by the rows already laid out (nothing is laid out while the panel is hidden).
  const shown = chunks[0].el.offsetHeight;
  const per = shown > 0 ? shown / (chunks[0].end - chunks[0].start) : ROW_GUESS_PX;
  for (const c of chunks) if (!c.filled) c.el.style.height = `${Math.round(per * (c.end - c.start))}px`;
  if (typeof IntersectionObserver !== 'function') {
    chunks.forEach(fillChunk);
    return;
  }
  const root = list.closest('.main') || null;
  const observer = new IntersectionObserver((entries) => {
    for (const e of entries) {
      const c = view?.chunks[Number(e.target.dataset.c)];
      if (!c || c.el !== e.target) continue;
      if (e.isIntersecting) fillChunk(c);
      else emptyChunk(c);
    }
  }, { root, rootMargin: '800px 0px' });
  view.observer = observer;
  for (const c of chunks) observer.observe(c.el);
}

function patchList() {
  const tpl = document.createElement('template');
  for (const c of view.filled) {
    const next = [];
    let changed = 0;
    for (let j = c.start; j < c.end; j++) {
      const h = rowAt(j);
      next.push(h);
      if (h !== view.html[j]) changed++;
    }
    if (changed === 0) continue;
    if (changed > 4) {
      c.el.innerHTML = next.join('');
    } else {
      for (let j = c.start; j < c.end; j++) {
        const h = next[j - c.start];
        if (h === view.html[j]) continue;
        tpl.innerHTML = h;
        c.el.replaceChild(tpl.content.firstElementChild, c.el.children[j - c.start]);
      }
    }
    for (let j = c.start; j < c.end; j++) view.html[j] = next[j - c.start];
  }
}

function sameRows(a, b) {
  if (a.length !== b.length) return false;
  for (let j = 0; j < a.length; j++) if (a[j] !== b[j]) return false;
  return true;
}

// Makes sure the row of result position k is in the document (its chunk built) and scrolls it to the
// middle of the view; returns the row, or null when the list does not show it.
export function KV_revealRow(k) {
  if (!view) return null;
  const j = view.idx.indexOf(k);
  if (j < 0) return null;
  const c = view.chunks[Math.floor(j / CHUNK)];
  fillChunk(c);
  const row = c.el.children[j - c.start] || null;
  row?.scrollIntoView({ block: 'center' });
  return row;
}

// Renders the list from the results (a result without a subtitle is skipped): one insertion for a new
// list, or the changed rows only when the same results are already shown.
export function KV_renderList() {
  const list = $('list');
  const { results, subs } = state;
  const idx = KV_visibleRows();
  const same = view && view.list === list && view.results === results && sameRows(view.idx, idx) &&
    view.chunks.length > 0 && view.chunks[0].el.parentNode === list && list.children.length === view.chunks.length;
  if (same) patchList();
  else buildList(list, idx);
  Object.assign(view, { subs, count: results.length, subCount: subs.length });
  $('list-empty').hidden = true;
}

// Fills the four statistics cards and shows them.
export function KV_updateStats() {
  const results = state.results;
  let matched = 0;
  let diff = 0;
  for (const r of results) {
    if (r.matched) matched++;
    if (KV_hasDiff(r)) diff++;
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
  view?.observer?.disconnect();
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

// Runs the alignment of the current file, the page passes, the default applied set and the list.
export async function KV_runAlign() {
  if (state.running) return;
  const edits = KV_editCount(state.results);
  if (edits > 0 && !confirm(`重新校对会丢弃 ${edits} 处手动修改`)) return;
  state.running = true;
  const clock = KV_stageClock('check');
  const btn = $('btn-run');
  btn.disabled = true;
  $('progress-fill').style.width = '0%';
  $('progress').hidden = false;
  view?.observer?.disconnect();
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
    const opts = {
      flag_punct: $('opt-punct').checked,
      mode: $('opt-smart')?.checked ? 'robust' : 'exact',
    };
    clock.mark('start');
    // The arguments' text is built a slice at a time, so the window answers other calls meanwhile.
    const argsText = await KV_jsonInSlices({ subtitles: state.subs, source: state.source, opts }, { sliceItems: 2000 });
    const results = await KV_invokeText('kv_run_align', argsText);
    clock.mark('answer');
    if (!Array.isArray(results)) throw new Error('结果格式不正确');
    KV_applyPunctPolicy(results, state.subs, KV_punctPolicy());
    if ($('opt-high').checked) KV_highPrecisionPass(results, state.subs, state.source);
    KV_wordPass(results, state.subs, state.preset, KV_loadDict());
    for (const r of results) r._orig = r.corrected_text;
    clock.mark('passes');
    state.results = results;
    state.applied = KV_defaultApplied(results);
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
    KV_updateStats();
    clock.mark('statistics');
    KV_showReviewTools(true);
    $('al-next').disabled = false;
    // The save starts once the list has been painted, so it never delays the list; the page awaits it
    // nowhere, and it settles every failure itself.
    afterPaint(() => {
      clock.mark('painted');
      clock.done();
      links.saveHistory();
    });
  } catch (err) {
    empty.textContent = `校对失败：${KV_errorText(err)}`;
    alert(`校对失败：${KV_errorText(err)}`);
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
  const msg = KV_reviewAction(QUICK_NAMES[op] || op, () => KV_runQuickOp(op, KV_actionRows(), state.applied));
  KV_renderResults();
  alert(msg);
}

const QUICK_NAMES = { punct: '去除所有标点', space: '去除多余空格', half: '统一全角/半角', reset: '还原修正文本' };
const BULK_NAMES = { high: '仅应用高置信', all: '全部应用', none: '全部忽略' };

// A bulk action on every row, or on the filtered rows when a filter is on; one undo step.
export function KV_bulk(kind) {
  // Only "全部忽略" can untick a row the user changed: it asks first.
  const edits = kind === 'none' ? KV_editCount(state.results.filter((r) => state.applied.has(r.index))) : 0;
  if (edits > 0 && !confirm(`全部忽略会取消 ${edits} 处手动修改的应用，这些修改将不会导出。确定？`)) return;
  KV_reviewAction(BULK_NAMES[kind], () => {
    const rows = KV_actionRows();
    if (rows === state.results) KV_bulkApply(kind, state.results, state.applied);
    else KV_bulkRows(kind, rows, state.applied, KV_isDefaultApplied);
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
  const want = on === undefined ? !state.applied.has(r.index) : on;
  KV_reviewAction(want ? `勾选第 ${r.index} 条` : `取消勾选第 ${r.index} 条`, () => {
    if (want) state.applied.add(r.index);
    else state.applied.delete(r.index);
  });
  KV_renderList();
  updateAppliedStat();
}

// Typing stores the text and ticks the row without rebuilding anything, so the box keeps its focus.
function onType(ev) {
  const box = ev.target;
  if (!box.classList?.contains('fix')) return;
  const r = state.results[Number(box.dataset.i)];
  if (!r || !r.matched) return;
  r.corrected_text = box.value;
  if (!state.applied.has(r.index)) {
    state.applied.add(r.index);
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
