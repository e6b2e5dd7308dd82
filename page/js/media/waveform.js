// Drawing the peaks: the overview strip of the whole programme with its marks, the detail view
// around the playhead, and small waveforms in the visible rows. Columns of a large programme are
// worked out a slice at a time across frames, so no frame's work holds the page's thread long.
import { KV_peakColumns } from './linecore.js';

const SLICE_MS = 6;

function sized(canvas) {
  const dpr = window.devicePixelRatio || 1;
  const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
  const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  return { w, h, dpr };
}

function drawColumns(ctx, cols, w, h, color, top = 0, height = h) {
  const mid = top + height / 2;
  const scale = height / 2 / 127;
  ctx.fillStyle = color;
  for (let x = 0; x < w; x++) {
    const hi = cols.max[x];
    const lo = cols.min[x];
    if (hi === 0 && lo === 0) continue;
    const y0 = mid - hi * scale;
    const y1 = mid - lo * scale;
    ctx.fillRect(x, y0, 1, Math.max(1, y1 - y0));
  }
}

// The overview: columns kept per width and peaks version; `marks` are drawn over them each time.
const overview = { key: '', cols: null, done: 0, pending: 0 };

// marks: { lines: [[from,to]...], silent: [[from,to]], uncovered: [[from,to]], unread: [[from,to]],
// playhead, current: [from,to] } in ms; peaks: { bytes, bins, durationMs, version }.
export function KV_drawOverview(canvas, peaks, marks) {
  const { w, h } = sized(canvas);
  const ctx = canvas.getContext('2d');
  const duration = Math.max(1, peaks.durationMs || 0);
  const totalBins = Math.ceil(duration / 10);
  const key = `${w}|${peaks.version}|${totalBins}`;
  if (overview.key !== key) {
    overview.key = key;
    overview.cols = { min: new Int8Array(w), max: new Int8Array(w) };
    overview.done = 0;
  }
  // Columns in slices of a few milliseconds; the rest on the next frames.
  const t0 = performance.now();
  const bytes = peaks.bytes || new Uint8Array(0);
  const ready = Math.floor(bytes.length / 3);
  while (overview.done < w && performance.now() - t0 < SLICE_MS) {
    const c1 = Math.min(w, overview.done + 64);
    KV_peakColumns(bytes, 0, totalBins, w, overview.cols, overview.done, c1);
    overview.done = c1;
  }
  // Columns past the bins decoded so far are redone once more arrive.
  const known = Math.floor((ready / totalBins) * w);
  if (ready < totalBins && overview.done > known) overview.done = Math.max(0, known - 1);
  if (overview.done < w && !overview.pending) {
    overview.pending = requestAnimationFrame(() => { overview.pending = 0; KV_drawOverview(canvas, peaks, marks); });
  }

  ctx.clearRect(0, 0, w, h);
  const x = (ms) => (ms / duration) * w;
  const band = Math.max(3, Math.round(h * 0.14));
  ctx.fillStyle = 'rgba(37, 99, 235, 0.18)';
  for (const [a, b] of marks.lines || []) ctx.fillRect(x(a), h - band, Math.max(1, x(b) - x(a)), band);
  drawColumns(ctx, overview.cols, Math.min(w, overview.done), h, '#64748b', band, h - 2 * band);
  ctx.fillStyle = 'rgba(124, 58, 237, 0.85)';
  for (const [a, b] of marks.unread || []) ctx.fillRect(x(a), 0, Math.max(2, x(b) - x(a)), band);
  ctx.fillStyle = 'rgba(234, 88, 12, 0.85)';
  for (const [a, b] of marks.uncovered || []) ctx.fillRect(x(a), 0, Math.max(2, x(b) - x(a)), band);
  ctx.fillStyle = 'rgba(220, 38, 38, 0.9)';
  for (const [a, b] of marks.silent || []) ctx.fillRect(x(a), h - band, Math.max(2, x(b) - x(a)), band);
  if (marks.current) {
    ctx.fillStyle = 'rgba(37, 99, 235, 0.25)';
    ctx.fillRect(x(marks.current[0]), 0, Math.max(2, x(marks.current[1]) - x(marks.current[0])), h);
  }
  if (peaks.durationMs && ready < totalBins) {
    ctx.fillStyle = 'rgba(148, 163, 184, 0.25)';
    ctx.fillRect(x(ready * 10), 0, w - x(ready * 10), h);
  }
  if (Number.isFinite(marks.playhead)) {
    ctx.fillStyle = '#dc2626';
    ctx.fillRect(Math.round(x(marks.playhead)), 0, 2, h);
  }
}

// The detail view: windowMs around the playhead, lines as bands, the playing span shaded.
export function KV_drawDetail(canvas, peaks, { center, windowMs = 10000, lines = [], span = null, silent = [] }) {
  const { w, h } = sized(canvas);
  const ctx = canvas.getContext('2d');
  const from = Math.max(0, center - windowMs / 2);
  const to = from + windowMs;
  const cols = KV_peakColumns(peaks.bytes || new Uint8Array(0), Math.floor(from / 10), Math.floor(to / 10), w);
  ctx.clearRect(0, 0, w, h);
  const x = (ms) => ((ms - from) / windowMs) * w;
  const band = Math.max(3, Math.round(h * 0.12));
  for (const [a, b] of lines) {
    if (b < from || a > to) continue;
    ctx.fillStyle = 'rgba(37, 99, 235, 0.18)';
    ctx.fillRect(x(a), h - band, Math.max(1, x(b) - x(a) - 1), band);
  }
  ctx.fillStyle = 'rgba(220, 38, 38, 0.9)';
  for (const [a, b] of silent) if (b >= from && a <= to) ctx.fillRect(x(a), h - band, Math.max(2, x(b) - x(a)), band);
  if (span) {
    ctx.fillStyle = 'rgba(37, 99, 235, 0.15)';
    ctx.fillRect(x(span.from), 0, x(span.to) - x(span.from), h - band);
  }
  drawColumns(ctx, cols, w, h, '#475569', 0, h - band);
  ctx.fillStyle = '#dc2626';
  ctx.fillRect(Math.round(x(center)), 0, 2, h);
}

// A row's small waveform: its line's span only.
export function KV_drawMini(canvas, peaks, from, to) {
  const { w, h } = sized(canvas);
  const ctx = canvas.getContext('2d');
  const cols = KV_peakColumns(peaks.bytes || new Uint8Array(0), Math.floor(from / 10), Math.ceil(to / 10), w);
  ctx.clearRect(0, 0, w, h);
  drawColumns(ctx, cols, w, h, '#94a3b8');
}
