// The line player's arithmetic: what to play for a line, its differing span, speeds, the stall
// watchdog's decisions and the peaks' columns (pure).

export const KV_LEAD_IN_MS = 200;
export const KV_SPEEDS = Object.freeze([0.5, 0.75, 1, 1.25, 1.5, 2]);
// A seek that brings no `seeked` within this, or a play that moves the playhead nowhere within
// KV_PLAY_STALL_MS, counts as stalled: the element is reloaded and the play tried again.
export const KV_SEEK_STALL_MS = 3000;
export const KV_PLAY_STALL_MS = 1500;
export const KV_MEDIA_EXTS = Object.freeze(['mp4', 'mkv', 'webm', 'mp3', 'm4a', 'wav', 'flac', 'opus']);

// The span a line plays: from a short lead-in before it to its end, in milliseconds.
export function KV_lineWindow(sub, leadMs = KV_LEAD_IN_MS) {
  const start = Math.max(0, Number(sub?.start_ms) || 0);
  const end = Math.max(start, Number(sub?.end_ms) || 0);
  return { from: Math.max(0, start - leadMs), to: end };
}

// Character index of each UTF-8 byte offset's character in text (offsets point at a character's
// first byte; an offset at the end maps to the length).
function charIndexOfByte(text, byteOffset) {
  let bytes = 0;
  let chars = 0;
  for (const ch of String(text ?? '')) {
    if (bytes >= byteOffset) return chars;
    const cp = ch.codePointAt(0);
    bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    chars++;
  }
  return chars;
}

// The part of a line's time that holds its differences: character positions spread evenly over
// the line's span (speech has no better clock inside a line), widened by padMs on each side and
// kept inside the line. null when the line has no difference on the subtitle's side.
export function KV_diffWindow(sub, diffs, padMs = 300) {
  const text = String(sub?.text ?? '');
  const length = [...text].length;
  const list = Array.isArray(diffs) ? diffs : [];
  if (!length || !list.length) return null;
  let lo = Infinity;
  let hi = -Infinity;
  for (const d of list) {
    const at = charIndexOfByte(text, Number(d.pos_sub) || 0);
    const width = [...String(d.sub_char ?? '')].length;
    lo = Math.min(lo, at);
    hi = Math.max(hi, at + Math.max(width, 1));
  }
  const start = Number(sub.start_ms) || 0;
  const end = Math.max(start, Number(sub.end_ms) || 0);
  const span = end - start;
  const from = start + (span * lo) / length - padMs;
  const to = start + (span * Math.min(hi, length)) / length + padMs;
  return { from: Math.max(start, Math.round(from)), to: Math.min(end, Math.round(to)) };
}

// The next speed up (dir 1) or down (dir -1) from speed, within 0.5–2.
export function KV_stepSpeed(speed, dir) {
  const at = KV_SPEEDS.findIndex((s) => s >= speed - 1e-9);
  const i = at < 0 ? KV_SPEEDS.length - 1 : at;
  return KV_SPEEDS[Math.min(KV_SPEEDS.length - 1, Math.max(0, i + (dir > 0 ? 1 : -1)))];
}

// What the watchdog does at time now (ms) in phase { kind: 'seek'|'play', since, position, startPosition }:
// 'wait', or 'reload' when the seek or the play has stalled.
export function KV_watchdogVerdict(phase, now) {
  if (!phase) return 'wait';
  if (phase.kind === 'seek') return now - phase.since > KV_SEEK_STALL_MS ? 'reload' : 'wait';
  if (phase.kind === 'play') {
    const moved = Math.abs((phase.position ?? 0) - (phase.startPosition ?? 0)) > 0.02;
    return !moved && now - phase.since > KV_PLAY_STALL_MS ? 'reload' : 'wait';
  }
  return 'wait';
}

// The bytes of the peaks (three a 10 ms bin: min, max as signed bytes, loudness) from base64.
export function KV_peaksBytes(base64) {
  const text = atob(String(base64 ?? ''));
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
}

// Per column of a strip `width` wide showing [fromBin, toBin): the lowest and highest sample
// (-127..127), from column `c0` to `c1` (so a caller can split the work across frames).
export function KV_peakColumns(bytes, fromBin, toBin, width, out = null, c0 = 0, c1 = width) {
  const cols = out ?? { min: new Int8Array(width), max: new Int8Array(width) };
  const bins = Math.floor(bytes.length / 3);
  const span = Math.max(0, toBin - fromBin);
  for (let c = c0; c < c1; c++) {
    let a = fromBin + Math.floor((span * c) / width);
    let b = fromBin + Math.floor((span * (c + 1)) / width);
    if (b <= a) b = a + 1;
    if (a >= bins) { cols.min[c] = 0; cols.max[c] = 0; continue; }
    b = Math.min(b, bins);
    let lo = 127;
    let hi = -127;
    for (let i = a; i < b; i++) {
      const mn = (bytes[3 * i] << 24) >> 24;
      const mx = (bytes[3 * i + 1] << 24) >> 24;
      if (mn < lo) lo = mn;
      if (mx > hi) hi = mx;
    }
    cols.min[c] = lo;
    cols.max[c] = hi;
  }
  return cols;
}

// Lines for the native silence check: number and span of each subtitle.
export function KV_silenceLines(subs) {
  return (Array.isArray(subs) ? subs : []).map((s, i) => ({
    index: Number(s.index) || i + 1, start_ms: Number(s.start_ms) || 0, end_ms: Number(s.end_ms) || 0,
  }));
}

// Where an unread script passage sits on the timeline: between the end of the line placed before it
// (near) and the start of the next line; null when there is no such gap.
export function KV_unreadWindow(subs, near) {
  const list = Array.isArray(subs) ? subs : [];
  if (!list.length) return null;
  const before = near >= 0 && near < list.length ? list[near] : null;
  const after = near + 1 >= 0 && near + 1 < list.length ? list[near + 1] : null;
  const from = before ? Number(before.end_ms) || 0 : 0;
  const to = after ? Number(after.start_ms) || 0 : from;
  return to > from ? { from, to } : { from, to: from };
}

// "mm:ss.t" for the player's clock.
export function KV_clock(ms) {
  const t = Math.max(0, Math.round(Number(ms) || 0) / 1000);
  const m = Math.floor(t / 60);
  const s = t - m * 60;
  return `${String(m).padStart(2, '0')}:${s.toFixed(1).padStart(4, '0')}`;
}

// The player's keys, with Ctrl so they work in the list and inside a corrected text alike and leave
// Space (tick) and typing alone: the command of a key press or null. where as KV_keyCommand's.
export function KV_mediaKey(ev, where) {
  if (where === 'dialog') return null;
  const ctrl = !!(ev.ctrlKey || ev.metaKey);
  if (!ctrl || ev.altKey || ev.shiftKey) return null;
  switch (String(ev.key ?? '').toLowerCase()) {
    case 'p': return 'play';
    case 'l': return 'loop';
    case 'd': return 'diff';
    case ',': return 'slower';
    case '.': return 'faster';
    default: return null;
  }
}
