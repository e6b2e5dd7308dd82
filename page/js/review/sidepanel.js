// The review's side panel (the script around the current row, identical proposals, what the script does
// not back) and the list's layout switch (compact or comfortable, remembered).
import { state } from '../workflow/state.js';
import { KV_escapeHtml } from '../workflow/util.js';
import { reviewView, KV_onCurrent, KV_onRender } from './reviewview.js';
import { KV_placeStretches, KV_contextOf } from './context.js';
import { KV_relayoutList } from './review.js';
import { KV_setCurrentRow } from './reviewtools.js';
import { KV_stored as stored, KV_store as store } from '../bridge/storage.js';

const $ = (id) => document.getElementById(id);
const esc = KV_escapeHtml;

export const KV_LIST_LAYOUT_KEY = 'kv-list-layout';
const SIDE_KEY = 'kv-side-page';

// The stored layout: 'comfortable' when chosen, else the compact one.
export function KV_listLayoutOf(value) {
  return value === 'comfortable' ? 'comfortable' : 'dense';
}


// Shows the list in the given layout and remembers it.
export function KV_setListLayout(layout) {
  const l = KV_listLayoutOf(layout);
  document.body.classList.toggle('dense', l === 'dense');
  const box = $('opt-dense');
  if (box) box.checked = l === 'dense';
  store(KV_LIST_LAYOUT_KEY, l);
  KV_relayoutList();
}

// --- the script around the current row ------------------------------------------------------------------

let places = { results: null, source: null, value: null };

function placesNow() {
  if (places.results !== state.results || places.source !== state.source) {
    places = { results: state.results, source: state.source, value: KV_placeStretches(state.source, state.results) };
  }
  return places.value;
}

function renderContext(k) {
  const box = $('ctx');
  if (!box || $('side')?.hidden) return;
  const r = state.results[k];
  if (!r) {
    box.innerHTML = '<div class="ctx-empty">选中一条字幕，这里显示它在原文中的段落</div>';
    return;
  }
  const ctx = KV_contextOf(placesNow(), k);
  const head = `<div class="ctx-head">第 ${esc(String(r.index))} 条`;
  if (!ctx) {
    box.innerHTML = `${head}</div><div class="ctx-empty">这条字幕在原文中没有找到位置</div>`;
    return;
  }
  const parts = ctx.segments.map((g) => {
    const t = esc(g.text);
    const n = state.results[g.k]?.index;
    if (g.kind === 'cur') return `<mark class="ctx-cur" title="第 ${n} 条">${t}</mark>`;
    if (g.kind === 'near') return `<span class="ctx-near" data-k="${g.k}" title="第 ${n} 条（点击转到）">${t}</span>`;
    if (g.kind === 'unread') return `<span class="ctx-unread" title="没有字幕读到这里">${t}</span>`;
    return t;
  });
  box.innerHTML = `${head} · 原文第 ${ctx.para} 段</div><div class="ctx-text">${parts.join('')}</div>` +
    '<div class="ctx-legend"><mark class="ctx-cur">本条</mark><span class="ctx-near">前后几条</span>' +
    '<span class="ctx-unread">未被朗读</span></div>';
}

// --- tabs and folding -----------------------------------------------------------------------------------

function showPage(name) {
  const side = $('side');
  for (const t of side.querySelectorAll('.side-tab')) t.classList.toggle('on', t.dataset.side === name);
  for (const p of side.querySelectorAll('.side-page')) p.hidden = p.dataset.page !== name;
  side.classList.remove('folded');
  store(SIDE_KEY, name);
  if (name === 'context') renderContext(reviewView.current);
}

// Binds the side panel and the layout switch; the context follows the current row.
export function initSidePanel() {
  document.body.classList.toggle('dense', KV_listLayoutOf(stored(KV_LIST_LAYOUT_KEY)) === 'dense');
  const box = $('opt-dense');
  if (box) {
    box.checked = document.body.classList.contains('dense');
    box.addEventListener('change', () => KV_setListLayout(box.checked ? 'dense' : 'comfortable'));
  }
  const side = $('side');
  side.querySelector('.side-tabs').addEventListener('click', (ev) => {
    const tab = ev.target.closest('.side-tab');
    if (tab) showPage(tab.dataset.side);
  });
  $('side-fold').addEventListener('click', () => side.classList.toggle('folded'));
  $('ctx').addEventListener('click', (ev) => {
    const near = ev.target.closest('.ctx-near');
    if (near) KV_setCurrentRow(Number(near.dataset.k));
  });
  const page = stored(SIDE_KEY);
  if (page === 'groups' || page === 'unbacked') showPage(page);
  // The groups and the lists open unfolded inside their pages.
  $('groups').open = true;
  $('unbacked').open = true;
  KV_onCurrent((k) => renderContext(k));
  KV_onRender(() => renderContext(reviewView.current));
}
