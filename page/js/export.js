// The export step: the summary, the exports (subtitles, batch, CSV, Word, HTML report), support mail and the reset.
import { state, KV_resetState } from './state.js';
import { KV_invoke, KV_dialogSave } from './bridge.js';
import { KV_baseName } from './util.js';
import { KV_errorText } from './errors.js';
import { KV_goStep } from './steps.js';
import { KV_subBase, KV_reportBase, KV_itemBase, KV_subtitleSaveOpts, KV_reportSaveOpts } from './names.js';
import { KV_summaryCounts, KV_summaryHtml, KV_docxRecords, KV_supportMailto } from './exportdata.js';
import { KV_buildReportHtml } from './report.js';
import { KV_settings } from './settings.js';

const $ = (id) => document.getElementById(id);

// Renders the summary of the current run.
export function KV_renderSummary() {
  const el = $('summary');
  if (el) el.innerHTML = KV_summaryHtml(KV_summaryCounts(state.subs, state.results, state.applied));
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
  return KV_invoke('kv_apply_corrections', { subtitles: subs, results, appliedIndices: [...applied] });
}

// Exports the corrected subtitles of the current file in its own format.
export async function KV_exportSubtitle() {
  const path = await KV_dialogSave(KV_subtitleSaveOpts(KV_subBase(state.subPath, state.subName), state.format));
  if (!path) return;
  try {
    const finalSubs = await KV_buildFinalSubtitles();
    await KV_invoke('kv_export_subtitle', { subtitles: finalSubs, path, format: state.format });
    KV_showExport(`已导出修正后字幕：${path}`, false);
    links.saveHistory();
  } catch (err) {
    KV_showExport(`导出失败：${KV_errorText(err)}`, true);
  }
}

// Exports every aligned file of the batch, one save dialog per file; failures are only left out of the count.
export async function KV_exportAll() {
  const items = state.batch.filter((it) => it.aligned);
  if (items.length === 0) {
    alert('请先逐个文件完成校对，再批量导出');
    return;
  }
  let ok = 0;
  for (const item of items) {
    const path = await KV_dialogSave(KV_subtitleSaveOpts(KV_itemBase(item.name), item.format));
    if (!path) continue;
    try {
      const finalSubs = await KV_buildFinalSubtitles(item.subs, item.results || [], item.applied || new Set());
      await KV_invoke('kv_export_subtitle', { subtitles: finalSubs, path, format: item.format });
      ok += 1;
    } catch (_) {
      // A failing file is skipped; only the successes are reported.
    }
  }
  KV_showExport(`已批量导出 ${ok} 个修正后字幕文件`, false);
  links.saveHistory();
}

// Exports the CSV proofreading report.
export async function KV_exportCsv() {
  const path = await KV_dialogSave(KV_reportSaveOpts('csv', KV_subBase(state.subPath, state.subName)));
  if (!path) return;
  try {
    await KV_invoke('kv_export_report',
      { subtitles: state.subs, results: state.results, appliedIndices: [...state.applied], path });
    KV_showExport(`已导出校对报告：${path}`, false);
    links.saveHistory();
  } catch (err) {
    KV_showExport(`导出失败：${KV_errorText(err)}`, true);
  }
}

// Writes the self-contained HTML report built by the page.
export async function KV_exportHtmlReport() {
  const opts = KV_reportSaveOpts('html', KV_reportBase(state.subName, state.subPath));
  const path = await KV_dialogSave(opts);
  if (!path) return;
  try {
    const content = KV_buildReportHtml({ subs: state.subs, results: state.results, applied: state.applied,
      subName: state.subName, format: state.format, date: new Date() });
    await KV_invoke('kv_write_text_file', { path, content });
    KV_showExport(`已导出专业校对报告：${opts.defaultPath}`, false);
    links.saveHistory();
  } catch (err) {
    KV_showExport(`导出失败：${KV_errorText(err)}`, true);
  }
}

// Exports the Word report.
export async function exportDocx() {
  if (state.subs.length === 0 || state.results.length === 0) {
    alert('请先导入字幕并完成校对，再导出 Word 报告');
    return;
  }
  const opts = KV_reportSaveOpts('docx', KV_reportBase(state.subName, state.subPath));
  const path = await KV_dialogSave(opts);
  if (!path) return;
  try {
    const { subtitles, results } = KV_docxRecords(state.subs, state.results);
    const subName = state.subName || KV_baseName(state.subPath) || '字幕';
    await KV_invoke('kv_export_docx_report',
      { subtitles, results, appliedIndices: [...state.applied], subName, path });
    KV_showExport(`已导出 Word 校对报告：${opts.defaultPath}`, false);
    links.saveHistory();
  } catch (err) {
    KV_showExport(`导出失败：${KV_errorText(err)}`, true);
  }
}

// Opens a mail to the support mailbox; shows the address when no mail program can be started.
export async function KV_openSupport() {
  const { supportMail } = await KV_settings();
  try {
    await KV_invoke('kv_open_url', { url: KV_supportMailto(supportMail) });
  } catch (_) {
    alert(`请发送邮件至 ${supportMail}（专属技术支持通道）`);
  }
}

// Empties the workspace and goes back to the subtitle import; preset, ticks, dictionary and history stay.
export function KV_resetAll() {
  KV_resetState();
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

// What the exports need from the history, given by initExport.
let links = { saveHistory: () => Promise.resolve() };

// Binds the buttons of the export step. saveHistory stores the reviewed state of the current run.
export function initExport({ saveHistory } = {}) {
  if (saveHistory) links = { saveHistory };
  const on = (id, fn) => { const el = $(id); if (el) el.addEventListener('click', () => { fn(); }); };
  on('btn-export-sub', KV_exportSubtitle);
  on('btn-export-all', KV_exportAll);
  on('btn-export-csv', KV_exportCsv);
  on('btn-export-pro', KV_exportHtmlReport);
  on('btn-export-docx', exportDocx);
  on('btn-support', KV_openSupport);
  on('btn-restart', () => {
    if (confirm('重新开始将清空当前数据，确定？')) KV_resetAll();
  });
}
