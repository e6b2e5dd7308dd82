// History of recent runs: saving every run, the history dialog, and loading a record back into the page.
import { state } from '../workflow/state.js';
import { KV_invoke, KV_invokeParts } from '../bridge/bridge.js';
import { KV_jsonPartsInSlices } from '../bridge/jsonslices.js';
import { KV_nowStr, KV_escapeHtml } from '../workflow/util.js';
import { KV_errorLines } from '../bridge/errors.js';
import { KV_confirmReplace } from '../workflow/replace.js';
import { KV_goStep } from '../workflow/steps.js';
import {
  KV_historyId, KV_buildHistoryRecordSliced, KV_historyMark, KV_historyRowHtml, KV_historyState, KV_pairRecordId,
} from './histdata.js';
import { KV_slicer } from '../bridge/slices.js';
import { KV_openModal, KV_closeModal } from '../workflow/modal.js';
import { KV_tell, KV_confirmDialog } from '../workflow/ask.js';

const $ = (id) => document.getElementById(id);

// What loading a record needs from the review and export steps, given by KV_HISTORY.bind.
let links = null;

// What each record held when it was last saved or loaded (KV_historyMark), by id.
const savedMarks = new Map();

// Saves run one after another, in the order they were asked for.
let saving = Promise.resolve();

// Saves the current run as it stands (ticks and edits) to the history, replacing the record this run
// already has; never awaited by the caller, failures are ignored. The record, its mark and its text
// are built a slice at a time, so a long programme's save never holds the window; the rows are read
// once, the mark with them, so a change made meanwhile is at worst saved once more, never lost.
export function KV_saveHistory() {
  if (!state.results || state.results.length === 0) return Promise.resolve();
  let built;
  const st = { ...state };
  const item = state.batch[state.cur];
  try {
    built = KV_buildHistoryRecordSliced(st, st.historyId || '', KV_nowStr(), KV_slicer());
  } catch (_) {
    return Promise.resolve();
  }
  saving = saving
    .then(() => built)
    .then(async ({ record, mark }) => {
      // A run without a record of its own takes over the record of the same subtitle file and script,
      // so a re-check replaces it: the history keeps one record per pair.
      let id = st.historyId || (state.results === st.results ? state.historyId : null);
      if (!id) {
        id = KV_pairRecordId(await listRecords(), record) || KV_historyId(Date.now());
        if (state.results === st.results) state.historyId = id;
        if (item && item.results === st.results) item.historyId = id;
      }
      record.id = id;
      // Unchanged since its last save: the record (and its place in the list) stays as it is.
      if (savedMarks.get(id) === mark) return;
      savedMarks.set(id, mark);
      try {
        const parts = await KV_jsonPartsInSlices({ record });
        await KV_invokeParts('kv_history_add', parts);
      } catch (_) {
        savedMarks.delete(id);
      }
    })
    .catch(() => {});
  return saving;
}

async function listRecords() {
  try {
    const list = await KV_invoke('kv_history_list', {});
    return Array.isArray(list) ? list : [];
  } catch (_) {
    return [];
  }
}

function renderList(list, notice) {
  const el = $('history-list');
  if (!el) return;
  // Files the store could not read and set aside: told once, above the list.
  const told = notice ? `<div class="hist-notice" id="history-notice">${KV_escapeHtml(notice)}</div>` : '';
  if (!Array.isArray(list) || list.length === 0) {
    el.innerHTML = told + '<div class="hist-empty"><div>暂无历史记录。</div>' +
      '<div>完成一次校对后会自动保存，可随时重新校对或重新导出。</div></div>';
    return;
  }
  el.innerHTML = told + list.map(KV_historyRowHtml).join('');
}

async function reload() {
  let list = [];
  try {
    list = await KV_invoke('kv_history_list', {});
  } catch (_) {
    list = [];
  }
  let notice = null;
  try {
    notice = await KV_invoke('kv_history_notice', {});
  } catch (_) {
    notice = null;
  }
  renderList(list, typeof notice === 'string' ? notice : null);
}

// Puts a stored run into the page and shows the review step (step 3, re-check) or the
// export step (step 4, re-export).
export function KV_applyHistory(rec, step) {
  Object.assign(state, KV_historyState(rec || {}));
  const result = $('export-result');
  if (result) result.hidden = true;
  if (state.historyId) savedMarks.set(state.historyId, KV_historyMark(state));
  const set = (id, text) => { const el = $(id); if (el) el.textContent = text; };
  const show = (id, on = true) => { const el = $(id); if (el) el.hidden = !on; };
  const enable = (id) => { const el = $(id); if (el) el.disabled = false; };
  set('sub-format', state.format || '-');
  set('sub-encoding', '历史记录');
  set('sub-count', `${state.subs.length} 条`);
  show('sub-warn', false);
  show('sub-info');
  enable('sub-next');
  set('src-encoding', '历史记录');
  set('src-count', `${state.sourceChars} 字符`);
  show('src-info');
  enable('src-next');
  ['stats', 'legend', 'btn-apply-high', 'btn-apply-all', 'btn-ignore-all', 'qk-bar'].forEach((id) => show(id));
  enable('al-next');
  links.showResults();
  if (step === 4) links.renderSummary();
  KV_goStep(step);
}

async function loadRecord(id, step) {
  let rec;
  try {
    rec = await KV_invoke('kv_history_load', { id });
  } catch (err) {
    KV_tell(`加载记录失败：${KV_errorLines(err)}`);
    return;
  }
  KV_HISTORY.close();
  if (!(await KV_confirmReplace())) return;
  KV_applyHistory(rec, step);
}

async function deleteRecord(id) {
  if (!(await KV_confirmDialog('删除该条历史记录？此操作不可恢复。', { ok: '删除', danger: true }))) return;
  try {
    await KV_invoke('kv_history_delete', { id });
  } catch (err) {
    KV_tell(`删除失败：${KV_errorLines(err)}`);
  }
  await reload();
}

// The history dialog.
export const KV_HISTORY = {
  async open() {
    // The rows of an earlier opening are not offered while the list is read again.
    const list = $('history-list');
    if (list) list.innerHTML = '';
    KV_openModal('history-modal');
    await reload();
  },
  close() {
    KV_closeModal('history-modal');
  },
  // showResults renders the review list and statistics, renderSummary the export summary.
  bind({ showResults, renderSummary }) {
    links = { showResults, renderSummary };
    const btn = $('btn-history');
    if (btn) btn.addEventListener('click', () => { KV_HISTORY.open(); });
    const close = $('history-close');
    if (close) close.addEventListener('click', () => KV_HISTORY.close());
    const list = $('history-list');
    if (!list) return;
    list.addEventListener('click', (ev) => {
      const b = ev.target.closest('button[data-act]');
      const row = ev.target.closest('.hist-row');
      if (!b || !row) return;
      const id = row.dataset.id;
      if (b.dataset.act === 'recheck') loadRecord(id, 3);
      else if (b.dataset.act === 'reexport') loadRecord(id, 4);
      else if (b.dataset.act === 'delete') deleteRecord(id);
    });
  },
};
