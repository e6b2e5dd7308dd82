// The user's word dictionary: local storage, the dictionary dialog, learning, backup and restore files.
import { state } from '../workflow/state.js';
import { KV_invoke, KV_dialogOpen, KV_dialogSave } from '../bridge/bridge.js';
import { KV_escapeHtml, KV_baseName } from '../workflow/util.js';
import { KV_errorText } from '../bridge/errors.js';
import {
  KV_WORD_KEY, KV_parseDict, KV_dictText, KV_dictBackupText, KV_dictBackupName, KV_learnPairs,
  KV_mergeLearned, KV_filterRestore,
} from './dictcore.js';
import { KV_tell, KV_ask } from '../workflow/ask.js';

const $ = (id) => document.getElementById(id);
const FILTERS = [{ name: '词库备份文件', extensions: ['json'] }];
const CSV_FILTERS = [{ name: 'CSV 表格', extensions: ['csv'] }];

// The stored dictionary, newest first; empty when missing or unreadable.
export function KV_loadDict() {
  try {
    return KV_parseDict(localStorage.getItem(KV_WORD_KEY));
  } catch {
    return [];
  }
}

// Stores the first 500 entries; false (after telling the user) when storage refuses the change.
export function KV_saveDict(list) {
  try {
    localStorage.setItem(KV_WORD_KEY, KV_dictText(list));
    return true;
  } catch (err) {
    KV_tell(`易错词库保存失败：${KV_errorText(err)}（本次修改未保存）`);
    return false;
  }
}

// Fills the dialog's entry list.
export function KV_dictRender() {
  const box = $('dict-list');
  if (!box) return;
  const dict = KV_loadDict();
  if (dict.length === 0) {
    box.innerHTML = '<div class="dict-empty">还没有自定义词条。可手动添加，或点击「从本次修正学习」自动记住常用修正。</div>';
    return;
  }
  const e = KV_escapeHtml;
  box.innerHTML = dict.map((entry, k) => {
    const [w, r] = Array.isArray(entry) ? entry : ['', ''];
    return `<div class="dict-row"><span class="dict-w">${e(w)}</span><span class="dict-arrow">→</span>` +
      `<span class="dict-r">${e(r)}</span>` +
      `<button type="button" class="btn small danger dict-del" data-k="${k}">删除</button></div>`;
  }).join('');
}

// Opens the dictionary dialog.
export function KV_dictOpen() {
  KV_dictRender();
  $('dict-modal').hidden = false;
}

function dictClose() {
  $('dict-modal').hidden = true;
}

function dictDelete(k) {
  const dict = KV_loadDict();
  if (k < 0 || k >= dict.length) return;
  dict.splice(k, 1);
  KV_saveDict(dict);
  KV_dictRender();
}

// Adds the pair typed in the two inputs at the front.
export function KV_dictAdd() {
  const wIn = $('dict-w-input');
  const rIn = $('dict-r-input');
  const w = wIn.value.trim();
  const r = rIn.value.trim();
  if (!w || !r) {
    KV_tell('请填写「常见错词」与「正确写法」');
    return;
  }
  const dict = KV_loadDict();
  dict.unshift([w, r]);
  KV_saveDict(dict);
  wIn.value = '';
  rIn.value = '';
  KV_dictRender();
}

// Learns the short stretches changed by the applied corrections of the current run.
export function KV_dictLearn() {
  const pairs = KV_learnPairs(state.results, state.subs, state.applied);
  if (pairs.length === 0) {
    KV_tell('本次没有可学习的修正差异');
    return;
  }
  const saved = KV_saveDict(KV_mergeLearned(KV_loadDict(), pairs));
  KV_dictRender();
  if (saved) KV_tell(`已学习 ${pairs.length} 条常用修正，已加入易错词库`);
}

// Writes the dictionary to a JSON file the user picks.
export async function dictBackup() {
  const dict = KV_loadDict();
  if (dict.length === 0) {
    KV_tell('当前易错词库为空，请先添加词条再备份');
    return;
  }
  const path = await KV_dialogSave({ defaultPath: KV_dictBackupName(), filters: FILTERS });
  if (!path) return;
  try {
    await KV_invoke('kv_dict_export', { path, json: KV_dictBackupText(dict) });
  } catch (err) {
    KV_tell(`导出词库失败：${KV_errorText(err)}`);
    return;
  }
  KV_tell(`词库备份成功：${KV_baseName(path)}（共 ${dict.length} 条）`);
}

// Replaces the dictionary with the pairs of a backup file the user picks.
export async function dictRestore() {
  const path = await KV_dialogOpen({ multiple: false, directory: false, filters: FILTERS });
  if (!path || Array.isArray(path)) return;
  let kept;
  try {
    const text = await KV_invoke('kv_dict_import', { path });
    let value;
    try {
      value = JSON.parse(text);
    } catch (err) {
      throw new Error(KV_errorText(err));
    }
    kept = KV_filterRestore(value);
  } catch (err) {
    KV_tell(`导入词库失败：${KV_errorText(err)}`);
    return;
  }
  const saved = KV_saveDict(kept);
  KV_dictRender();
  if (saved) KV_tell(`词库恢复成功：共 ${kept.length} 条（来源：${KV_baseName(path)}）`);
}

// Replaces the dictionary with the pairs of a CSV file (header 错误写法,正确写法) the user picks.
export async function KV_dictImportCsv() {
  const path = await KV_dialogOpen({ multiple: false, directory: false, filters: CSV_FILTERS });
  if (!path || Array.isArray(path)) return;
  let parsed;
  try {
    // The CSV format (header, malformed lines, the 500-entry bound) is the review library's.
    parsed = await KV_invoke('kv_dict_csv_parse', { text: await KV_invoke('kv_dict_import', { path }) });
  } catch (err) {
    KV_tell(`导入词库失败：${KV_errorText(err)}`);
    return;
  }
  if (parsed.error) {
    KV_tell(`导入词库失败：${parsed.error}`);
    return;
  }
  const saved = KV_saveDict(parsed.pairs);
  KV_dictRender();
  if (!saved) return;
  const skipped = parsed.message;
  KV_tell(`词库导入成功：共 ${parsed.pairs.length} 条（来源：${KV_baseName(path)}）` + (skipped ? `\n${skipped}` : ''));
}

// Writes the dictionary as a CSV file the user picks.
export async function KV_dictExportCsv() {
  const dict = KV_loadDict();
  if (dict.length === 0) {
    KV_tell('当前易错词库为空，请先添加词条再导出');
    return;
  }
  const date = new Date().toISOString().slice(0, 10);
  const path = await KV_dialogSave({ defaultPath: `易错词库_${date}.csv`, filters: CSV_FILTERS });
  if (!path) return;
  try {
    const { text } = await KV_invoke('kv_dict_csv_format', { dict });
    await KV_invoke('kv_dict_export', { path, json: text });
  } catch (err) {
    KV_tell(`导出词库失败：${KV_errorText(err)}`);
    return;
  }
  KV_tell(`词库导出成功：${KV_baseName(path)}（共 ${dict.length} 条）`);
}

// "词库备份": a choice between backing up and restoring; cancelling does neither.
export async function KV_dictBackupRestore() {
  const choice = await KV_ask({
    title: '易错词库备份 / 恢复',
    message: '导出当前词库为备份文件，或从备份文件恢复词库。',
    buttons: [{ label: '导出备份', value: 'backup', kind: 'primary' }, { label: '从备份恢复', value: 'restore' },
      { label: '取消', value: null }],
  });
  if (choice === 'backup') await dictBackup();
  else if (choice === 'restore') await dictRestore();
}

// Binds the dictionary dialog and the backup button of the export step.
export function KV_dictInit() {
  $('dict-add').addEventListener('click', () => KV_dictAdd());
  $('dict-learn').addEventListener('click', () => KV_dictLearn());
  $('dict-close').addEventListener('click', dictClose);
  $('dict-import-csv')?.addEventListener('click', () => KV_dictImportCsv());
  $('dict-export-csv')?.addEventListener('click', () => KV_dictExportCsv());
  $('dict-modal').addEventListener('click', (ev) => {
    if (ev.target === ev.currentTarget) dictClose();
  });
  $('dict-list').addEventListener('click', (ev) => {
    const del = ev.target.closest?.('.dict-del');
    if (del) dictDelete(Number(del.dataset.k));
  });
  const backup = $('btn-dict-backup');
  if (backup && !backup.dataset.bound) {
    backup.dataset.bound = '1';
    backup.addEventListener('click', () => KV_dictBackupRestore());
  }
}
