// The programme's media beside the subtitles: found by base name, picked or dropped; the player bar,
// the waveform strip, the silence flags on the rows and the player's keys.
import { KV_invoke, KV_listen, KV_dialogOpen, KV_onWindowDrop } from '../bridge/bridge.js';
import { KV_errorText } from '../bridge/errors.js';
import { KV_baseName } from '../workflow/util.js';
import { state } from '../workflow/state.js';
import { reviewView, KV_onRender } from '../review/reviewview.js';
import {
  KV_lineWindow, KV_diffWindow, KV_unreadWindow, KV_mediaKey, KV_peaksBytes, KV_silenceLines, KV_clock, KV_SPEEDS, KV_MEDIA_EXTS,
} from './linecore.js';
import {
  KV_playerBind, KV_playerSource, KV_playerPlay, KV_playerStop, KV_playerPlaying, KV_playerSetSpeed,
  KV_playerStepSpeed, KV_playerSetLoop, KV_playerSpan, KV_playerTime, KV_playerSpeed, KV_playerStats,
  KV_playerInjectStall,
} from './player.js';
import { KV_drawOverview, KV_drawDetail, KV_drawMini } from './waveform.js';

export const KV_SILENT_FLAG = '此处几乎无声（可能是识别臆造）';
export const KV_UNCOVERED_FLAG = '有声音但没有字幕';

const $ = (id) => document.getElementById(id);

// media: the file (path kept with the batch item), its check, peaks and silence report.
const media = {
  path: null, info: null, forSub: undefined, message: '',
  peaks: { bytes: new Uint8Array(0), bins: 0, durationMs: 0, version: 0, done: false, cached: false },
  ticket: 0, silence: null, silenceFor: null, silentByIndex: new Map(),
  loop: false, follow: false, folded: false, lastCurrent: -1, openedAt: 0, firstPeaksMs: null, peaksMs: null,
};

const BAR_HTML = `
  <div class="md-row">
    <button type="button" class="btn small" id="md-open" title="选择节目的视频或音频文件">打开媒体…</button>
    <span class="md-name" id="md-name">未打开媒体</span>
    <span class="md-sep"></span>
    <button type="button" class="btn small" id="md-play" title="播放 / 停止当前条（Ctrl+P）" disabled>▶ 播放本条</button>
    <label class="md-tick" title="循环播放当前条（Ctrl+L）"><input type="checkbox" id="md-loop"> 循环</label>
    <button type="button" class="btn small" id="md-diff" title="只播放差异处（Ctrl+D）" disabled>差异处</button>
    <label class="md-speed" title="播放速度（Ctrl+, / Ctrl+.），音调不变">速度
      <select id="md-speed">${KV_SPEEDS.map((s) => `<option value="${s}"${s === 1 ? ' selected' : ''}>${s}×</option>`).join('')}</select>
    </label>
    <label class="md-tick" title="当前条改变时自动播放"><input type="checkbox" id="md-follow"> 跟随播放</label>
    <button type="button" class="btn small" id="md-fold" title="折叠视频，只听声音" hidden>收起视频</button>
    <span class="md-clock" id="md-clock"></span>
  </div>
  <div class="md-msg" id="md-msg" hidden></div>
  <div class="md-body" id="md-body" hidden>
    <div class="md-video" id="md-video-box" hidden><video id="md-el" preload="auto" playsinline></video></div>
    <div class="md-waves">
      <canvas class="md-overview" id="md-overview" title="整个节目：蓝色为字幕，红色为几乎无声的字幕，橙色为有声音但没有字幕，紫色为未被朗读的原文"></canvas>
      <canvas class="md-detail" id="md-detail"></canvas>
      <div class="md-status" id="md-status"></div>
    </div>
  </div>
  <details class="md-flags" id="md-flags" hidden>
    <summary id="md-flags-sum"></summary>
    <ul class="md-flag-list" id="md-flag-list"></ul>
  </details>`;

function setMessage(text, kind = 'error') {
  const box = $('md-msg');
  media.message = text || '';
  box.textContent = media.message;
  box.className = `md-msg ${kind}`;
  box.hidden = !media.message;
  showBar();
}

// The bar takes room above the list only once there is a programme (or something to say about it);
// until then the tools row offers "媒体…", so a small window keeps its rows for the list.
function showBar() {
  const hasList = state.subs.length > 0;
  const idle = !media.path && !media.message;
  $('media-bar').hidden = !hasList || idle;
  const tool = $('btn-media');
  if (tool) tool.hidden = !hasList || !idle;
}

function setStatus(text) { $('md-status').textContent = text; }

// --- opening -------------------------------------------------------------------------------------

// Follow play: when the current row changes (keys, clicks, N), play it. Watched only once a programme
// is open, so a window without media runs no timer.
let watching = 0;
function watchCurrent() {
  if (watching) return;
  watching = setInterval(() => {
    if (reviewView.current !== media.lastCurrent) {
      media.lastCurrent = reviewView.current;
      if (media.follow && reviewView.current >= 0) playRow(reviewView.current);
      scheduleDraw();
    }
  }, 100);
}

// Opens a media file for the current subtitles: its check (a message when a codec is missing), the
// player's address and the peaks.
export async function KV_openMedia(path, how = 'picked') {
  KV_playerStop();
  media.path = path;
  showBar();
  media.info = null;
  media.silence = null;
  media.silentByIndex = new Map();
  media.openedAt = performance.now();
  media.firstPeaksMs = null;
  media.peaksMs = null;
  const item = state.batch[state.cur];
  if (item) item.mediaPath = path;
  state.mediaPath = path;
  $('md-name').textContent = `${KV_baseName(path)}${how === 'found' ? '（按同名找到）' : ''}`;
  $('md-name').title = path;
  setMessage('');
  setStatus('正在检查媒体…');
  let info;
  try {
    info = await KV_invoke('kv_media_open', { path });
  } catch (err) {
    setMessage(`打开媒体失败：${KV_errorText(err)}`);
    setStatus('');
    updateButtons();
    return;
  }
  if (media.path !== path) return;
  media.info = info;
  watchCurrent();
  $('md-body').hidden = false;
  if (info.message) setMessage(info.message);
  const playable = !!info.url && (info.playable || info.streams.some((s) => s.decodable));
  // A picture only when there is one to show: no black box for a file that cannot be played.
  $('md-video-box').hidden = !info.has_video || media.folded || !playable;
  $('md-fold').hidden = !info.has_video || !playable;
  KV_playerSource(playable ? info.url : '');
  updateButtons();
  loadPeaks(path);
}

async function loadPeaks(path) {
  const ticket = ++media.ticket;
  const dur = Number(media.info?.duration_ms) || 0;
  media.peaks = { bytes: new Uint8Array(0), bins: 0, durationMs: dur, version: ticket, done: false, cached: false };
  setStatus('正在计算波形…');
  drawAll();
  let answer;
  try {
    answer = await KV_invoke('kv_media_peaks', { path, ticket });
  } catch (err) {
    if (ticket === media.ticket) setStatus(`波形计算失败：${KV_errorText(err)}`);
    return;
  }
  if (ticket !== media.ticket) return;
  const bytes = await decodeSliced(answer.bins);
  if (ticket !== media.ticket) return;
  media.peaks = { bytes, bins: bytes.length / 3, durationMs: answer.duration_ms, version: ticket + 0.5, done: true, cached: answer.cached };
  media.peaksMs = performance.now() - media.openedAt;
  if (media.firstPeaksMs === null) media.firstPeaksMs = media.peaksMs;
  setStatus(answer.cached ? '波形（已缓存）' : '波形已就绪');
  drawAll();
  checkSilence();
}

// base64 to bytes a slice at a time, so a two-hour programme's 3 MB do not hold a frame.
async function decodeSliced(text) {
  const s = String(text ?? '');
  const SLICE = 1 << 18;  // characters, a multiple of 4
  if (s.length <= SLICE) return KV_peaksBytes(s);
  const parts = [];
  let total = 0;
  for (let at = 0; at < s.length; at += SLICE) {
    const part = KV_peaksBytes(s.slice(at, at + SLICE));
    parts.push(part);
    total += part.length;
    await new Promise((r) => setTimeout(r, 0));
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const part of parts) { out.set(part, at); at += part.length; }
  return out;
}

// Partial peaks as they arrive (the buffer grows to the programme's length; bytes is its filled part).
function onPeaksEvent(ev) {
  const payload = ev?.payload;
  if (!payload || payload.ticket !== media.ticket || media.peaks.done) return;
  const chunk = KV_peaksBytes(payload.bins);
  const need = payload.from * 3 + chunk.length;
  let buffer = media.peaks.buffer || new Uint8Array(0);
  if (buffer.length < need) {
    const grown = new Uint8Array(Math.max(need, Math.ceil((payload.duration_ms || 0) / 10) * 3, buffer.length * 2));
    grown.set(buffer);
    buffer = grown;
  }
  buffer.set(chunk, payload.from * 3);
  media.peaks.buffer = buffer;
  media.peaks.bytes = buffer.subarray(0, need);
  media.peaks.bins = need / 3;
  if (payload.duration_ms) media.peaks.durationMs = payload.duration_ms;
  if (media.firstPeaksMs === null) media.firstPeaksMs = performance.now() - media.openedAt;
  const pct = media.peaks.durationMs ? Math.min(100, Math.round((payload.done_ms / media.peaks.durationMs) * 100)) : 0;
  setStatus(`正在计算波形… ${pct}%`);
  scheduleDraw();
  decorateRows();
}

// The silence check against the current lines, once peaks and lines are there.
async function checkSilence() {
  if (!media.path || !media.peaks.done || !state.subs.length) return;
  if (media.silenceFor === state.subs && media.silence) return;
  const subs = state.subs;
  media.silenceFor = subs;
  try {
    const report = await KV_invoke('kv_media_silence', { path: media.path, lines: KV_silenceLines(subs) });
    if (media.silenceFor !== subs) return;
    media.silence = report;
    media.silentByIndex = new Map(report.silent_lines.map((s) => [s.index, s.share]));
  } catch (err) {
    setStatus(`静音检查失败：${KV_errorText(err)}`);
    return;
  }
  renderFlags();
  decorateRows();
  drawAll();
}

function renderFlags() {
  const report = media.silence;
  const box = $('md-flags');
  if (!report) { box.hidden = true; return; }
  const subs = state.subs;
  const byIndex = new Map(subs.map((s, i) => [Number(s.index) || i + 1, i]));
  const items = [];
  for (const s of report.silent_lines) {
    const i = byIndex.get(s.index);
    if (i === undefined) continue;
    items.push(`<li class="md-flag-item silent" data-play="line" data-i="${i}">第 ${s.index} 条 ${KV_clock(subs[i].start_ms)}：${KV_SILENT_FLAG}</li>`);
  }
  for (const u of report.uncovered) {
    items.push(`<li class="md-flag-item uncovered" data-play="span" data-from="${u.start_ms}" data-to="${u.end_ms}">${KV_clock(u.start_ms)}–${KV_clock(u.end_ms)}：${KV_UNCOVERED_FLAG}</li>`);
  }
  $('md-flags-sum').textContent =
    `声音检查：${report.silent_lines.length} 条字幕此处几乎无声 · ${report.uncovered.length} 段有声音但没有字幕`;
  $('md-flag-list').innerHTML = items.join('');
  box.hidden = false;
}

// --- rows ------------------------------------------------------------------------------------------

let decorating = 0;

// The next frame, or a timer where the page has no frames (a document without a view).
const nextFrame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 16));

// The flag and a small waveform in the rows on show (only those: a list of thousands has a few dozen
// rows in the document), a few milliseconds a frame, going on from where the last frame stopped.
function decorateRows(from = 0) {
  if (decorating) return;
  decorating = nextFrame(() => {
    decorating = 0;
    const list = $('list');
    if (!list) return;
    const t0 = performance.now();
    const rows = list.querySelectorAll('.row[data-i]');
    for (let n = from; n < rows.length; n++) {
      const row = rows[n];
      const rect = row.getBoundingClientRect();
      if (rect.bottom < 0 || rect.top > window.innerHeight) continue;
      decorateRow(row);
      if (performance.now() - t0 > 8) { decorateRows(n + 1); return; }
    }
  });
}

function decorateRow(row) {
  const i = Number(row.dataset.i);
  const sub = state.subs[i];
  const cell = row.querySelector('.c-time');
  if (!sub || !cell) return;
  const silent = media.silentByIndex.has(Number(sub.index) || i + 1);
  let flag = cell.querySelector('.md-row-flag');
  if (silent && !flag) {
    flag = document.createElement('span');
    flag.className = 'md-row-flag';
    flag.textContent = KV_SILENT_FLAG;
    cell.appendChild(flag);
  } else if (!silent && flag) {
    flag.remove();
  }
  if (!media.peaks.bins) return;
  let mini = cell.querySelector('canvas.md-mini');
  const key = `${media.peaks.version}|${sub.start_ms}|${sub.end_ms}`;
  if (!mini) {
    mini = document.createElement('canvas');
    mini.className = 'md-mini';
    cell.appendChild(mini);
  }
  if (mini.dataset.key !== key) {
    KV_drawMini(mini, media.peaks, Number(sub.start_ms) || 0, Number(sub.end_ms) || 0);
    if (media.peaks.done) mini.dataset.key = key;
  }
}

// --- drawing ---------------------------------------------------------------------------------------

let drawPending = 0;
function scheduleDraw() {
  if (drawPending) return;
  drawPending = nextFrame(() => { drawPending = 0; drawAll(); });
}

function lineSpans() {
  return state.subs.map((s) => [Number(s.start_ms) || 0, Number(s.end_ms) || 0]);
}

function silentSpans() {
  const out = [];
  state.subs.forEach((s, i) => {
    if (media.silentByIndex.has(Number(s.index) || i + 1)) out.push([Number(s.start_ms) || 0, Number(s.end_ms) || 0]);
  });
  return out;
}

// Unread script passages on the timeline, worked out once per list the review library gave.
const unread = { from: null, spans: [] };
function unreadSpans() {
  const lists = state.reviewLists;
  const passages = lists && lists.results === state.results && lists.source === state.source ? lists.unread : null;
  if (unread.from !== passages) {
    unread.from = passages;
    unread.spans = [];
    for (const p of passages || []) {
      const w = KV_unreadWindow(state.subs, p.near);
      if (w) unread.spans.push([w.from, Math.max(w.to, w.from + 1)]);
    }
  }
  return unread.spans;
}

function currentSub() {
  const k = reviewView.current;
  return k >= 0 ? state.subs[k] : null;
}

function drawAll(playhead = KV_playerTime()) {
  const bar = $('media-bar');
  if (!bar || bar.hidden || !media.path) return;
  const cur = currentSub();
  const marks = {
    lines: lineSpans(),
    silent: silentSpans(),
    uncovered: (media.silence?.uncovered || []).map((u) => [u.start_ms, u.end_ms]),
    unread: unreadSpans(),
    playhead,
    current: cur ? [Number(cur.start_ms) || 0, Number(cur.end_ms) || 0] : null,
  };
  const peaks = media.peaks;
  if (!peaks.durationMs && media.info) peaks.durationMs = media.info.duration_ms;
  KV_drawOverview($('md-overview'), peaks, marks);
  const span = KV_playerSpan();
  const center = KV_playerPlaying() ? playhead : cur ? ((Number(cur.start_ms) + Number(cur.end_ms)) / 2) : playhead;
  KV_drawDetail($('md-detail'), peaks, { center, lines: marks.lines, silent: marks.silent, span });
  $('md-clock').textContent = media.info ? `${KV_clock(playhead)} / ${KV_clock(media.info.duration_ms)}` : '';
}

// --- playing ---------------------------------------------------------------------------------------

function playRow(k, { diff = false } = {}) {
  const sub = state.subs[k];
  if (!sub || !media.info) return false;
  let span = KV_lineWindow(sub);
  if (diff) {
    const r = state.results[k];
    const d = KV_diffWindow(sub, r?.diffs);
    if (!d) return false;
    span = d;
  }
  return KV_playerPlay(span.from, span.to, { loop: media.loop });
}

function togglePlay() {
  if (KV_playerPlaying()) { KV_playerStop(); return; }
  const k = reviewView.current >= 0 ? reviewView.current : 0;
  playRow(k);
}

function command(cmd) {
  switch (cmd) {
    case 'play': togglePlay(); return true;
    case 'loop':
      media.loop = !media.loop;
      $('md-loop').checked = media.loop;
      KV_playerSetLoop(media.loop);
      return true;
    case 'diff': playRow(reviewView.current >= 0 ? reviewView.current : 0, { diff: true }); return true;
    case 'slower': case 'faster':
      $('md-speed').value = String(KV_playerStepSpeed(cmd === 'faster' ? 1 : -1));
      return true;
    default: return false;
  }
}

function focusPlace() {
  if (document.querySelector('.modal-mask:not([hidden])')) return 'dialog';
  const el = document.activeElement;
  if (el && el.matches?.('#list textarea.fix')) return 'edit';
  return 'list';
}

function updateButtons() {
  const info = media.info;
  const ready = !!info && !!info.url && (info.playable || info.streams.some((st) => st.decodable));
  $('md-play').disabled = !ready;
  $('md-diff').disabled = !ready;
  $('md-play').textContent = KV_playerPlaying() ? '■ 停止' : '▶ 播放本条';
}

// --- finding by base name --------------------------------------------------------------------------

// After every render: the list's lines may belong to another file now (a batch switch, an import);
// the media beside that file is looked for once per file.
async function followSubtitles() {
  const hasList = state.subs.length > 0;
  showBar();
  if (!hasList) return;
  const sub = state.subPath || null;
  if (media.forSub !== sub) {
    media.forSub = sub;
    const item = state.batch[state.cur];
    const kept = item?.mediaPath || null;
    let found = kept;
    if (!found && sub) {
      try { found = await KV_invoke('kv_media_find', { path: sub }); } catch (_) { found = null; }
    }
    if (media.forSub !== sub) return;
    if (found && found !== media.path) KV_openMedia(found, kept ? 'kept' : 'found');
    else if (!found && !media.path) setStatus('未找到同名媒体文件；可点“打开媒体…”选择');
  }
  checkSilence();
  decorateRows();
  scheduleDraw();
}

function isMediaPath(path) {
  const name = String(path ?? '');
  const dot = name.lastIndexOf('.');
  return dot > 0 && KV_MEDIA_EXTS.includes(name.slice(dot + 1).toLowerCase());
}

// --- set-up ----------------------------------------------------------------------------------------

export function initMedia() {
  const bar = $('media-bar');
  if (!bar) return;
  bar.innerHTML = BAR_HTML;
  const el = $('md-el');
  KV_playerBind(el, {
    onFrame: (ms) => drawAll(ms),
    onState: () => updateButtons(),
  });
  el.addEventListener('error', () => {
    const code = el.error?.code;
    if (!el.getAttribute('src')) return;
    setMessage(media.info?.message || `无法播放该媒体文件（错误 ${code ?? '?'}）：可能缺少解码组件，请安装 gstreamer1.0-libav`);
  });
  $('btn-media')?.addEventListener('click', () => { $('md-open').click(); });
  $('md-open').addEventListener('click', async () => {
    const chosen = await KV_dialogOpen({
      multiple: false, directory: false, filters: [{ name: '视频或音频', extensions: [...KV_MEDIA_EXTS] }],
    });
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (path) KV_openMedia(path, 'picked');
  });
  $('md-play').addEventListener('click', () => { togglePlay(); });
  $('md-diff').addEventListener('click', () => { command('diff'); });
  $('md-loop').addEventListener('change', (ev) => { media.loop = ev.target.checked; KV_playerSetLoop(media.loop); });
  $('md-follow').addEventListener('change', (ev) => { media.follow = ev.target.checked; media.lastCurrent = reviewView.current; });
  $('md-speed').addEventListener('change', (ev) => { KV_playerSetSpeed(Number(ev.target.value)); });
  $('md-fold').addEventListener('click', () => {
    media.folded = !media.folded;
    $('md-video-box').hidden = media.folded || !media.info?.has_video;
    $('md-fold').textContent = media.folded ? '展开视频' : '收起视频';
    scheduleDraw();
  });
  $('md-flag-list').addEventListener('click', (ev) => {
    const item = ev.target.closest?.('[data-play]');
    if (!item) return;
    if (item.dataset.play === 'line') playRow(Number(item.dataset.i));
    else KV_playerPlay(Number(item.dataset.from), Number(item.dataset.to));
  });
  $('md-overview').addEventListener('click', (ev) => {
    const dur = media.peaks.durationMs || media.info?.duration_ms || 0;
    if (!dur) return;
    const rect = ev.currentTarget.getBoundingClientRect();
    const ms = ((ev.clientX - rect.left) / rect.width) * dur;
    const k = state.subs.findIndex((s) => ms >= s.start_ms && ms < s.end_ms);
    const gap = media.silence?.uncovered.find((u) => ms >= u.start_ms && ms < u.end_ms);
    const passage = unreadSpans().find(([a, b]) => ms >= a - dur / 200 && ms < b + dur / 200);
    if (gap) KV_playerPlay(gap.start_ms, gap.end_ms);
    else if (passage && passage[1] - passage[0] > 1) KV_playerPlay(passage[0], passage[1]);
    else if (k >= 0) playRow(k);
    else KV_playerPlay(ms, Math.min(dur, ms + 3000));
  });
  // A click on a row's time plays that line.
  $('list').addEventListener('click', (ev) => {
    const cell = ev.target.closest?.('.c-time');
    const row = cell?.closest('.row[data-i]');
    if (row && media.info) playRow(Number(row.dataset.i));
  });
  // Whatever scrolls (the list, its panel, the window) brings other rows into view.
  document.addEventListener('scroll', () => decorateRows(), { passive: true, capture: true });
  window.addEventListener('resize', () => scheduleDraw());
  document.addEventListener('keydown', (ev) => {
    const cmd = KV_mediaKey(ev, focusPlace());
    if (!cmd || !media.info) return;
    ev.preventDefault();
    ev.stopPropagation();
    command(cmd);
  }, true);
  // Follow play is started with the first media opened (watchCurrent).
  KV_onRender(() => { followSubtitles(); });
  KV_listen('media-peaks', onPeaksEvent).catch(() => {});
  // A media file dropped on the window opens beside the subtitles.
  KV_onWindowDrop((ev) => {
    if (ev?.type !== 'drop' || !state.subs.length) return;
    const path = (ev.paths || []).find(isMediaPath);
    if (path) KV_openMedia(path, 'dropped');
  });
  globalThis.__KV_MEDIA__ = {
    stats: KV_playerStats, state: media, injectStall: KV_playerInjectStall, playRow, speed: KV_playerSpeed,
    playDiff: (k) => playRow(k, { diff: true }),
    stop: KV_playerStop, playing: KV_playerPlaying, element: () => el,
  };
}
