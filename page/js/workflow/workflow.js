// The workflow around the steps: step buttons, drop zones, subtitle batch import and switching,
// folder import, source import and the enabled states of the forward buttons.
import { state, KV_batchSaveCur, KV_dropResults } from './state.js';
import { KV_invoke, KV_dialogOpen, KV_onWindowDrop } from '../bridge/bridge.js';
import { KV_baseName, KV_escapeHtml, KV_dropFilters } from './util.js';
import { KV_errorLines } from '../bridge/errors.js';
import { KV_goStep, KV_renderNames, KV_stepNotice } from './steps.js';
import { KV_confirmReplace } from './replace.js';
import { KV_scriptShare, KV_scriptFitNotice, KV_pairNoticeOf } from './worknames.js';
import { KV_kindByName, KV_looksLikeScript, KV_routeNotice } from './fileroute.js';
import { KV_tell, KV_confirmDialog } from './ask.js';
import { KV_LAST_FOLDER_KEY, KV_RECENT_KEY, KV_dirName, KV_parseRecent, KV_recentPush } from './recent.js';
import { KV_stored as stored, KV_store as store } from '../bridge/storage.js';

const $ = (id) => document.getElementById(id);

// What the workflow needs from the review and export steps, given by KV_bindWorkflow.
let links = null;


// The "最近" list of step 1: the last subtitle/script pairs, a click opens both again.
function renderRecent() {
  const box = $('recent');
  if (!box) return;
  const list = KV_parseRecent(stored(KV_RECENT_KEY));
  box.hidden = list.length === 0;
  $('recent-list').innerHTML = list.map((p, n) => `<li><button type="button" class="recent-item" data-n="${n}" ` +
    `title="${KV_escapeHtml(p.sub)}\n${KV_escapeHtml(p.src)}"><span class="recent-sub">${KV_escapeHtml(KV_baseName(p.sub))}</span>` +
    `<span class="recent-src">${KV_escapeHtml(KV_baseName(p.src))}</span></button></li>`).join('');
}

function rememberPair(src) {
  if (!state.subPath || !src || !state.subPath.startsWith('/') || !src.startsWith('/')) return;
  store(KV_RECENT_KEY, JSON.stringify(KV_recentPush(KV_parseRecent(stored(KV_RECENT_KEY)), { sub: state.subPath, src })));
  renderRecent();
}

async function openRecent(n) {
  const pair = KV_parseRecent(stored(KV_RECENT_KEY))[n];
  if (!pair) return;
  const got = await KV_loadSubtitleBatch([pair.sub]);
  if (got === 0) return;
  KV_goStep(2);
  await KV_loadSource(pair.src);
}

function zoneAccept(zone) {
  return (zone.dataset.accept || '').split(',').map((s) => s.trim()).filter(Boolean);
}

function dropPaths(ev) {
  const files = Array.from(ev.dataTransfer?.files || []);
  return files.map((f) => f.path).filter((p) => typeof p === 'string' && p !== '');
}

// Binds a drop zone: click and Enter/Space open the native picker, page-level drops pass paths
// where the web view exposes them.
export function KV_registerDrop(zone, handler, multiple) {
  if (!zone) return;
  const pick = async () => {
    const opts = { multiple, directory: false, filters: KV_dropFilters(zoneAccept(zone), zone.dataset.kind) };
    const folder = stored(KV_LAST_FOLDER_KEY);
    if (folder) opts.defaultPath = folder;
    const chosen = await KV_dialogOpen(opts);
    if (chosen === null || chosen === undefined) return;
    const paths = Array.isArray(chosen) ? chosen : [chosen];
    if (paths.length === 0) return;
    const dir = KV_dirName(paths[0]);
    if (dir) store(KV_LAST_FOLDER_KEY, dir);
    handler(paths);
  };
  zone.addEventListener('click', () => { pick(); });
  zone.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter' || ev.key === ' ' || ev.key === 'Spacebar') {
      ev.preventDefault();
      pick();
    }
  });
  zone.addEventListener('dragover', (ev) => {
    ev.preventDefault();
    zone.classList.add('dragover');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragover'));
  zone.addEventListener('drop', (ev) => {
    ev.preventDefault();
    zone.classList.remove('dragover');
    const paths = dropPaths(ev);
    if (paths.length === 0) return;
    handler(multiple ? paths : [paths[0]]);
  });
}

function setZonesDragging(on) {
  document.querySelectorAll('.drop').forEach((z) => z.classList.toggle('dragover', on));
}

// Window drag-and-drop: the route that always delivers absolute paths. Imports by the current step.
export function KV_registerWindowDrop() {
  return KV_onWindowDrop((ev) => {
    const type = ev?.type ?? ev?.payload?.type;
    const paths = ev?.paths ?? ev?.payload?.paths ?? [];
    if (type === 'over') {
      setZonesDragging(true);
      if (typeof ev.preventDefault === 'function') ev.preventDefault();
    } else if (type === 'leave') {
      setZonesDragging(false);
    } else if (type === 'drop') {
      setZonesDragging(false);
      if (!Array.isArray(paths) || paths.length === 0) return;
      KV_importDropped(paths);
    }
  });
}

// Reads one subtitle file: { item, parsed } when it holds subtitles, { error } otherwise.
async function parseSubtitle(path) {
  let r;
  try {
    r = await KV_invoke('kv_parse_subtitle', { path });
  } catch (err) {
    return { error: KV_errorLines(err, path) };
  }
  if (!r || !Array.isArray(r.subtitles) || r.subtitles.length === 0) return { error: '' };
  return {
    parsed: r,
    item: {
      path,
      name: KV_baseName(path),
      format: r.format || '',
      encoding: r.encoding,
      warning: r.warning || '',
      subs: r.subtitles,
      results: [],
      applied: new Set(),
      aligned: false,
    },
  };
}

// The line saying where dropped or imported files went; it belongs to the step it was shown on.
function showNotice(text) {
  KV_stepNotice('drop-notice', text);
}

// Step 2 says so when the subtitle file now current does not look like the loaded script's.
function checkScriptFit() {
  const item = state.batch[state.cur];
  const share = state.source && item ? KV_scriptShare(item.subs, state.source) : null;
  const el = $('src-fit');
  if (!el) return;
  el.textContent = KV_scriptFitNotice(item?.name, state.sourceName, share);
  el.hidden = !el.textContent;
}

// Imports subtitle files as a new batch, one after another (files already read are given in `read`).
// Files that are not subtitles are left out and named; when none is usable the batch stays as it was.
// Resolves with the number of files taken in.
export async function KV_loadSubtitleBatch(paths, read = new Map()) {
  const items = [];
  const refused = [];
  for (const path of paths) {
    const got = read.get(path) ?? await parseSubtitle(path);
    if (got.item) items.push(got.item);
    else if (got.error) refused.push(got.error);
  }
  if (items.length === 0) {
    KV_tell(refused.length ? refused.join('\n') : '没有可用的字幕文件');
    return 0;
  }
  state.batch = items;
  state.cur = 0;
  KV_dropResults(state);
  KV_batchApply();
  staleResults();
  $('sub-next').disabled = false;
  showNotice(refused.join('；'));
  return items.length;
}

// Files dropped on the window: sorted into subtitles and the script by name, and for plain texts by
// content (no timing lines and long paragraphs make a script; on the script step any untimed text
// does), then imported where they belong, with a line saying where each went.
// Dropped on the review or export step, the files go where they belong the same way, after the question
// about unexported work, and the line says where they went.
export async function KV_importDropped(paths) {
  if (!(await KV_confirmReplace())) return;
  const subtitles = [];
  const scripts = [];
  const read = new Map();
  for (const path of paths) {
    const kind = KV_kindByName(path);
    if (kind === 'source') {
      scripts.push(path);
      continue;
    }
    if (kind === 'subtitle') {
      subtitles.push(path);
      continue;
    }
    const got = await parseSubtitle(path);
    const untimed = got.parsed && String(got.parsed.format || '').startsWith('TXT(纯文本)');
    if (got.parsed && (KV_looksLikeScript(got.parsed) || (state.step === 2 && untimed))) {
      scripts.push(path);
    } else {
      subtitles.push(path);
      read.set(path, got);
    }
  }
  let taken = 0;
  if (subtitles.length) taken = await KV_loadSubtitleBatch(subtitles, read);
  let sourceOk = false;
  if (scripts.length) sourceOk = await KV_loadSource(scripts[0]);
  const names = {
    subtitles: taken ? state.batch.map((it) => it.name) : [],
    source: sourceOk ? KV_baseName(scripts[0]) : null,
    unused: scripts.slice(1).map(KV_baseName),
  };
  let notice = KV_routeNotice(names);
  if (!notice && state.step >= 3 && (names.subtitles.length || names.source)) {
    // Past the imports a drop always says what it did: the review starts again from the new files.
    const what = names.subtitles.length ? `字幕：${names.subtitles.join('、')}` : `原文：${names.source}`;
    notice = `已导入${what}，请重新校对`;
  }
  if (notice) showNotice(notice);
}

// Copies the current batch item into the state and fills the subtitle file box.
export function KV_batchApply() {
  const item = state.batch[state.cur];
  if (!item) return;
  state.subs = item.subs;
  state.subPath = item.path;
  state.subName = item.name;
  state.format = item.format;
  state.encoding = item.encoding;
  state.results = item.results || [];
  state.applied = item.applied || new Set();
  state.historyId = item.historyId ?? null;
  item.results = state.results;
  item.applied = state.applied;
  $('sub-format').textContent = item.format || 'SRT';
  $('sub-encoding').textContent = item.encoding || '-';
  $('sub-count').textContent = `${item.subs.length} 条`;
  const warn = $('sub-warn');
  if (item.warning) {
    warn.textContent = `提示：${item.warning}`;
    warn.hidden = false;
  } else {
    warn.textContent = '';
    warn.hidden = true;
  }
  $('sub-info').hidden = false;
  const result = $('export-result');
  if (result) result.hidden = true;
  KV_batchRenderChips();
  KV_renderNames();
  checkScriptFit();
}

// The chip bar of the batch (hidden for one file) and the batch-export button (two files or more).
export function KV_batchRenderChips() {
  const bar = $('batch-bar');
  const many = state.batch.length >= 2;
  const exportAll = $('btn-export-all');
  if (exportAll) exportAll.hidden = !many;
  if (!bar) return;
  if (!many) {
    bar.hidden = true;
    bar.innerHTML = '';
    return;
  }
  bar.innerHTML = state.batch.map((item, k) => {
    const cls = ['chip', k === state.cur ? 'on' : '', item.aligned ? 'done' : ''].filter(Boolean).join(' ');
    const label = item.aligned ? '已校对' : '未校对';
    return `<button type="button" class="${cls}" data-k="${k}" title="${KV_escapeHtml(item.name)}">` +
      `${k + 1}. ${KV_escapeHtml(item.name)}<span class="chip-state">${label}</span></button>`;
  }).join('');
  bar.hidden = false;
}

// Switches the current file of the batch to position k.
export function KV_batchSwitch(k) {
  if (k === state.cur || !state.batch[k]) return;
  if (state.step === 3) links.saveHistory();
  KV_batchSaveCur();
  state.cur = k;
  KV_batchApply();
  if (state.step !== 3) return;
  const item = state.batch[k];
  if (item.aligned && item.results && item.results.length > 0) {
    links.showResults();
    $('al-next').disabled = false;
    // The wrong-pair line is the shown file's own.
    const notice = $('pair-notice');
    if (notice) {
      notice.textContent = KV_pairNoticeOf(state.results, state.subs, state.source);
      notice.hidden = !notice.textContent;
    }
  } else {
    links.clearResults('该文件尚未校对，点击「开始校对」');
  }
}

// After an import replaced what the results were made from: the review shows no list, no statistics
// and no review tools, export waits for a new check, and a page past the review goes back to it.
function staleResults() {
  links.clearResults('尚未开始校对');
  if (state.step > 3) KV_goStep(state.source ? 3 : 2);
}

// Imports the source document; resolves with whether it was taken.
export async function KV_loadSource(path) {
  let r;
  try {
    r = await KV_invoke('kv_parse_source', { path });
  } catch (err) {
    // A refusal names the file and says why; the script already loaded stays.
    const text = KV_errorLines(err, path);
    KV_tell(text.startsWith('不是文本原文') ? text : `导入原文失败：${text}`);
    return false;
  }
  // The same text again keeps the checks made against it; any other text makes them stale.
  const changed = r.text !== state.source;
  state.source = r.text;
  state.sourceName = KV_baseName(path);
  if (changed) {
    KV_dropResults(state, { source: true });
    KV_batchRenderChips();
    staleResults();
  }
  state.sourceChars = r.chars;
  $('src-encoding').textContent = r.encoding;
  $('src-count').textContent = `${r.chars} 字符`;
  $('src-info').hidden = false;
  $('src-next').disabled = !r.chars;
  checkScriptFit();
  KV_renderNames();
  rememberPair(path);
  return true;
}

// Folder import: every subtitle file of a chosen folder becomes the batch; the step stays.
export async function KV_scanFolder() {
  const folder = await KV_dialogOpen({ directory: true, multiple: false });
  if (folder === null || folder === undefined || Array.isArray(folder)) return;
  let paths;
  try {
    paths = await KV_invoke('kv_scan_folder', { folder });
  } catch (err) {
    KV_tell(`扫描文件夹失败：${KV_errorLines(err, folder)}`);
    return;
  }
  if (!Array.isArray(paths) || paths.length === 0) {
    KV_tell('该文件夹中没有找到字幕文件（支持 srt / ass / ssa / vtt / txt）');
    return;
  }
  if (!(await KV_confirmReplace())) return;
  const n = await KV_loadSubtitleBatch(paths);
  if (n > 0) KV_tell(`已从文件夹批量导入 ${n} 个字幕文件，可逐份校对并批量导出`);
}

// Binds the workflow's controls: drop zones, window drops, step buttons, chips, folder import, brand.
// showResults renders the review list and statistics of the current results, clearResults(text) empties
// the review (list, statistics, tools, export) and shows text, renderSummary the export summary,
// resetAll empties the workspace, saveHistory stores the reviewed state of the current run (never fails).
export function KV_bindWorkflow({ showResults, clearResults, renderSummary, resetAll, saveHistory, startOver }) {
  links = { showResults, clearResults, renderSummary, resetAll, saveHistory, startOver };
  KV_registerDrop($('sub-drop'), async (paths) => {
    if (await KV_confirmReplace()) await KV_loadSubtitleBatch(paths);
  }, true);
  KV_registerDrop($('src-drop'), async (paths) => {
    if (await KV_confirmReplace()) await KV_loadSource(paths[0]);
  }, false);
  KV_registerWindowDrop();
  $('sub-next').addEventListener('click', () => KV_goStep(2));
  $('src-prev').addEventListener('click', () => KV_goStep(1));
  $('src-next').addEventListener('click', () => KV_goStep(3));
  // Leaving the review keeps what was reviewed in the history.
  $('al-prev').addEventListener('click', () => {
    links.saveHistory();
    KV_goStep(2);
  });
  $('al-next').addEventListener('click', () => {
    links.saveHistory();
    links.renderSummary();
    KV_goStep(4);
  });
  $('ex-prev').addEventListener('click', () => KV_goStep(3));
  $('batch-bar').addEventListener('click', (ev) => {
    const chip = ev.target.closest('[data-k]');
    if (chip) KV_batchSwitch(Number(chip.dataset.k));
  });
  $('btn-scan-folder').addEventListener('click', () => { KV_scanFolder(); });
  $('recent-list')?.addEventListener('click', (ev) => {
    const b = ev.target.closest('.recent-item');
    if (b) openRecent(Number(b.dataset.n));
  });
  renderRecent();
  $('brand').addEventListener('click', () => { links.startOver('返回工具首页将清空当前数据，确定？', '清空并返回'); });
  const preset = $('opt-preset');
  if (preset) preset.value = state.preset;
}
