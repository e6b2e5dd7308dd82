// The export step: the summary, the exports (subtitles, batch, CSV, Word, HTML report), support mail and the reset.
import { state, KV_resetState } from '../workflow/state.js';
import { KV_invoke, KV_dialogSave } from '../bridge/bridge.js';
import { KV_baseName } from '../workflow/util.js';
import { KV_errorLines } from '../bridge/errors.js';
import { KV_confirmReplace } from '../workflow/replace.js';
import { KV_goStep } from '../workflow/steps.js';
import { KV_loadSubtitleBatch } from '../workflow/workflow.js';
import { KV_subBase, KV_reportBase, KV_itemBase, KV_subtitleSaveOpts, KV_reportSaveOpts } from './names.js';
import { KV_summaryCounts, KV_summaryHtml, KV_docxRecords, KV_supportMailto, KV_appliedArgs } from './exportdata.js';
import { KV_reportNow } from './report.js';
import { KV_settings } from '../bridge/settings.js';
import { KV_openModal, KV_closeModal } from '../workflow/modal.js';
import { KV_KEEP_LAYOUT_KEY, KV_keepLayoutFrom, KV_keepLayoutValue, KV_layoutLabel, KV_exportKeepingLayout,
  KV_exportDoneText, KV_keptSaveOpts } from './exportlayout.js';
import { KV_tell, KV_confirmDialog } from '../workflow/ask.js';
import { KV_besideFile } from '../workflow/recent.js';

const $ = (id) => document.getElementById(id);

// Renders the summary of the current run, and what the export will write.
export function KV_renderSummary() {
  const el = $('summary');
  if (el) el.innerHTML = KV_summaryHtml(KV_summaryCounts(state.subs, state.results, state.applied));
  KV_renderLayout();
}

// Whether the tick "保留原文件格式" is on (stored in local storage, on by default).
function keepLayout() {
  const box = $('keep-layout');
  return box ? box.checked : true;
}

// The layout of the current file as the native side reads it now, or null (no file, unreadable).
let layoutOf = { path: null, layout: null };

// Shows "SRT · GBK · CRLF": the imported file's format, encoding and line ends, or the standard writer's.
export async function KV_renderLayout() {
  const path = state.subPath;
  let layout = null;
  if (path) {
    try {
      layout = await KV_invoke('kv_subtitle_layout', { path });
    } catch (_) {
      layout = null;
    }
  }
  layoutOf = { path, layout };
  const el = $('export-layout');
  if (el && state.subPath === path) el.textContent = KV_layoutLabel(layout, keepLayout(), state.format);
}

// Shows a question modal and resolves with the answer of the button pressed (null for the mask).
function askModal(modalId, msgId, message, answers) {
  const msg = $(msgId);
  if (msg) msg.textContent = message;
  KV_openModal(modalId);
  return new Promise((resolve) => {
    const mask = $(modalId);
    const done = (value) => {
      for (const id of Object.keys(answers)) $(id)?.removeEventListener('click', handlers[id]);
      mask?.removeEventListener('click', onMask);
      KV_closeModal(modalId);
      resolve(value);
    };
    const handlers = {};
    for (const [id, value] of Object.entries(answers)) {
      handlers[id] = () => done(value);
      $(id)?.addEventListener('click', handlers[id]);
    }
    const onMask = (ev) => { if (ev.target === mask) done(null); };
    mask?.addEventListener('click', onMask);
  });
}

// Asks what to do with characters GBK cannot hold: "UTF-8", "GB18030" or null (cancel).
function chooseEncoding(message) {
  return askModal('encoding-modal', 'encoding-msg', message,
    { 'enc-utf8': 'UTF-8', 'enc-gb18030': 'GB18030', 'enc-cancel': null });
}

// Asks what to do when the imported file was edited after import: "reimport", "standard" or null.
function chooseOnEdited(message) {
  return askModal('edited-modal', 'edited-msg', message,
    { 'edited-reimport': 'reimport', 'edited-standard': 'standard', 'edited-cancel': null });
}

// Writes one file's final list: into the imported file's own layout when the tick is on, as long
// as the file still holds the texts it was imported with.
function exportOne(subtitles, path, format, originalPath, imported) {
  return KV_exportKeepingLayout(KV_invoke, { subtitles, path, format, originalPath, keep: keepLayout(),
    importedTexts: imported.map((s) => s.text) }, chooseEncoding, chooseOnEdited);
}

// Shows one message in the result line, with the error look when isErr is set.
export function KV_showExport(msg, isErr) {
  const el = $('export-result');
  if (!el) return;
  el.textContent = msg;
  el.classList.toggle('err', !!isErr);
  el.hidden = false;
}

// The final subtitle list of one file: its subtitles with the applied corrections.
export function KV_buildFinalSubtitles(subs = state.subs, results = state.results, applied = state.applied) {
  return KV_invoke('kv_apply_corrections', { subtitles: subs, results, ...KV_appliedArgs(results, applied) });
}

// Exports the corrected subtitles of the current file in its own format.
export async function KV_exportSubtitle() {
  const opts = KV_subtitleSaveOpts(KV_subBase(state.subPath, state.subName), state.format);
  const path = await KV_dialogSave(KV_besideFile(KV_keptSaveOpts(opts, state.format, keepLayout() && !!state.subPath), state.subPath));
  if (!path) return;
  try {
    const finalSubs = await KV_buildFinalSubtitles();
    const outcome = await exportOne(finalSubs, path, state.format, state.subPath, state.subs);
    if (outcome.reimport) {
      await KV_loadSubtitleBatch([state.subPath]);
      return;
    }
    if (outcome.written) {
      KV_showExport(KV_exportDoneText(path, outcome), false);
      links.exported(false);
    }
    links.saveHistory();
  } catch (err) {
    KV_showExport(`导出失败：${KV_errorLines(err, path)}`, true);
  }
}

// Exports every aligned file of the batch, one save dialog per file; failures are only left out of the count.
export async function KV_exportAll() {
  const items = state.batch.filter((it) => it.aligned);
  if (items.length === 0) {
    KV_tell('请先逐个文件完成校对，再批量导出');
    return;
  }
  let ok = 0;
  for (const item of items) {
    const opts = KV_subtitleSaveOpts(KV_itemBase(item.name), item.format);
    const path = await KV_dialogSave(KV_besideFile(KV_keptSaveOpts(opts, item.format, keepLayout() && !!item.path), item.path));
    if (!path) continue;
    try {
      const finalSubs = await KV_buildFinalSubtitles(item.subs, item.results || [], item.applied || new Set());
      const outcome = await exportOne(finalSubs, path, item.format, item.path, item.subs);
      if (outcome.written) ok += 1;
    } catch (_) {
      // A failing file is skipped; only the successes are reported.
    }
  }
  KV_showExport(`已批量导出 ${ok} 个修正后字幕文件`, false);
  if (ok === items.length) links.exported(true);
  links.saveHistory();
}

// What the script does not back, for the reports: the subtitles with no place and the unread passages.
async function reviewLists() {
  return KV_invoke('kv_review_lists', { subtitles: state.subs, results: state.results, source: state.source });
}

// Exports the CSV proofreading report.
export async function KV_exportCsv() {
  const path = await KV_dialogSave(KV_besideFile(KV_reportSaveOpts('csv', KV_subBase(state.subPath, state.subName)), state.subPath));
  if (!path) return;
  try {
    const { extraRows } = await reviewLists();
    await KV_invoke('kv_export_report', { subtitles: state.subs, results: state.results,
      ...KV_appliedArgs(state.results, state.applied), path, ...(extraRows.length ? { extraRows } : {}) });
    KV_showExport(`已导出校对报告：${path}`, false);
    links.exported(false);
    links.saveHistory();
  } catch (err) {
    KV_showExport(`导出失败：${KV_errorLines(err, path)}`, true);
  }
}

// Writes the self-contained HTML report built by the page.
export async function KV_exportHtmlReport() {
  const opts = KV_reportSaveOpts('html', KV_reportBase(state.subName, state.subPath));
  const path = await KV_dialogSave(KV_besideFile(opts, state.subPath));
  if (!path) return;
  try {
    const { unplaced, unread } = await reviewLists();
    const { html } = await KV_invoke('kv_report_html', { subtitles: state.subs, results: state.results,
      applied: [...state.applied], unplaced, unread, subName: state.subName, format: state.format,
      now: KV_reportNow(new Date()) });
    await KV_invoke('kv_write_text_file', { path, content: html });
    KV_showExport(`已导出专业校对报告：${path}`, false);
    links.exported(false);
    links.saveHistory();
  } catch (err) {
    KV_showExport(`导出失败：${KV_errorLines(err, path)}`, true);
  }
}

// Exports the Word report.
export async function exportDocx() {
  if (state.subs.length === 0 || state.results.length === 0) {
    KV_tell('请先导入字幕并完成校对，再导出 Word 报告');
    return;
  }
  const opts = KV_reportSaveOpts('docx', KV_reportBase(state.subName, state.subPath));
  const path = await KV_dialogSave(KV_besideFile(opts, state.subPath));
  if (!path) return;
  try {
    const { subtitles, results } = KV_docxRecords(state.subs, state.results);
    const subName = state.subName || KV_baseName(state.subPath) || '字幕';
    await KV_invoke('kv_export_docx_report',
      { subtitles, results, ...KV_appliedArgs(results, state.applied), subName, path });
    KV_showExport(`已导出 Word 校对报告：${path}`, false);
    links.exported(false);
    links.saveHistory();
  } catch (err) {
    KV_showExport(`导出失败：${KV_errorLines(err, path)}`, true);
  }
}

// Opens a mail to the support mailbox; shows the address when no mail program can be started.
export async function KV_openSupport() {
  const { supportMail } = await KV_settings();
  try {
    await KV_invoke('kv_open_url', { url: KV_supportMailto(supportMail) });
  } catch (_) {
    KV_tell(`请发送邮件至 ${supportMail}（专属技术支持通道）`);
  }
}

// Empties the workspace and goes back to the subtitle import; preset, ticks, dictionary and history stay.
export function KV_resetAll() {
  KV_resetState();
  links.discarded();
  const hide = (id) => { const el = $(id); if (el) el.hidden = true; };
  const disable = (id) => { const el = $(id); if (el) el.disabled = true; };
  ['sub-info', 'src-info', 'stats', 'legend', 'btn-apply-high', 'btn-apply-all', 'btn-ignore-all', 'qk-bar',
    'export-result', 'batch-bar', 'btn-export-all'].forEach(hide);
  const list = $('list');
  if (list) list.innerHTML = '';
  const empty = $('list-empty');
  if (empty) {
    empty.textContent = '尚未开始校对';
    empty.hidden = false;
  }
  ['sub-next', 'src-next', 'al-next'].forEach(disable);
  KV_goStep(1);
}

// Empties the workspace after the question about unexported work, or, with none at stake, after
// question (the action's own confirmation).
export async function KV_startOver(question, ok = '重新开始') {
  if (await KV_confirmReplace({ otherwise: () => KV_confirmDialog(question, { ok, danger: true }) })) KV_resetAll();
}

// What the exports need from the history, given by initExport.
let links = { saveHistory: () => Promise.resolve(), exported: () => {}, discarded: () => {} };

// Binds the buttons of the export step. saveHistory stores the reviewed state of the current run;
// exported(all) says the current file (all: every file) was written, discarded that the work was emptied.
export function initExport({ saveHistory, exported, discarded } = {}) {
  if (saveHistory) links.saveHistory = saveHistory;
  if (exported) links.exported = exported;
  if (discarded) links.discarded = discarded;
  const box = $('keep-layout');
  if (box) {
    try {
      box.checked = KV_keepLayoutFrom(localStorage.getItem(KV_KEEP_LAYOUT_KEY));
    } catch (_) {
      box.checked = true;
    }
    box.addEventListener('change', () => {
      try {
        localStorage.setItem(KV_KEEP_LAYOUT_KEY, KV_keepLayoutValue(box.checked));
      } catch (_) {
        // Storage refused: the tick holds for this session only.
      }
      const el = $('export-layout');
      const layout = layoutOf.path === state.subPath ? layoutOf.layout : null;
      if (el) el.textContent = KV_layoutLabel(layout, box.checked, state.format);
    });
  }
  const on = (id, fn) => { const el = $(id); if (el) el.addEventListener('click', () => { fn(); }); };
  on('btn-export-sub', KV_exportSubtitle);
  on('btn-export-all', KV_exportAll);
  on('btn-export-csv', KV_exportCsv);
  on('btn-export-pro', KV_exportHtmlReport);
  on('btn-export-docx', exportDocx);
  on('btn-support', KV_openSupport);
  on('btn-restart', () => KV_startOver('重新开始将清空当前数据，确定？'));
}
