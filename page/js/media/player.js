// The line player: one media element, a line played from a short lead-in to its end and stopped by
// a check every animation frame, loop, speed with the pitch kept, and a watchdog that reloads the
// element when a seek or a play stalls.
import {
  KV_watchdogVerdict, KV_stepSpeed,
} from './linecore.js';

// stats: what the benchmark and the window tests read (start latencies and overshoots in ms).
export const KV_playerStats = { plays: 0, loops: 0, stalls: 0, recovered: 0, starts: [], overshoots: [], lastStop: null };

const p = {
  el: null, url: '', span: null, phase: null, raf: 0, t0: 0, stalled: false, inject: null,
  onFrame: null, onState: null, speed: 1, lastPos: 0, lastPosAt: 0, stopTimer: 0,
};

function now() { return performance.now(); }

function changed() { if (p.onState) p.onState(); }

// Binds the element; onFrame runs every frame while something plays (for the playhead), onState
// when playing starts or stops.
export function KV_playerBind(el, { onFrame, onState }) {
  p.el = el;
  p.onFrame = onFrame;
  p.onState = onState;
  el.preservesPitch = true;
  el.addEventListener('seeked', onSeeked);
  el.addEventListener('pause', changed);
  el.addEventListener('playing', changed);
}

export function KV_playerSource(url) {
  KV_playerStop();
  p.url = url || '';
  if (p.url) {
    p.el.src = p.url;
    p.el.load();
  } else {
    p.el.removeAttribute('src');
    p.el.load();
  }
}

export function KV_playerSpan() { return p.span; }
export function KV_playerPlaying() { return !!p.span && !p.el.paused; }
export function KV_playerSpeed() { return p.speed; }

export function KV_playerSetSpeed(speed) {
  p.speed = Math.min(2, Math.max(0.5, Number(speed) || 1));
  if (p.el) {
    p.el.preservesPitch = true;
    p.el.playbackRate = p.speed;
  }
  changed();
  return p.speed;
}

export function KV_playerStepSpeed(dir) { return KV_playerSetSpeed(KV_stepSpeed(p.speed, dir)); }

// Plays [from, to) milliseconds; loop repeats it until stopped.
export function KV_playerPlay(from, to, { loop = false } = {}) {
  if (!p.el || !p.url) return false;
  p.span = { from: Math.max(0, from), to: Math.max(from, to), loop };
  p.t0 = now();
  p.stalled = false;
  KV_playerStats.plays++;
  seek();
  return true;
}

export function KV_playerStop() {
  if (p.stopTimer) { clearTimeout(p.stopTimer); p.stopTimer = 0; }
  p.span = null;
  p.phase = null;
  if (p.el && !p.el.paused) p.el.pause();
  changed();
}

export function KV_playerSetLoop(loop) {
  if (p.span) p.span.loop = !!loop;
}

// For the window tests and the benchmark: the next seek brings no `seeked` ('seek'), or the next
// play never starts ('play'), as a stuck pipeline would.
export function KV_playerInjectStall(kind) { p.inject = kind; }

function seek() {
  const el = p.el;
  if (p.stopTimer) { clearTimeout(p.stopTimer); p.stopTimer = 0; }
  if (!el.paused) el.pause();
  el.playbackRate = p.speed;
  p.phase = { kind: 'seek', since: now() };
  el.currentTime = p.span.from / 1000;
  if (!p.raf) p.raf = requestAnimationFrame(tick);
}

function onSeeked() {
  if (!p.span || !p.phase || p.phase.kind !== 'seek') return;
  if (p.inject === 'seek') { p.inject = null; return; }
  const position = p.el.currentTime;
  p.phase = { kind: 'play', since: now(), startPosition: position, position };
  if (p.inject === 'play') { p.inject = null; return; }
  p.el.play().catch((err) => { KV_playerStats.lastError = String(err); });
}

function reload() {
  KV_playerStats.stalls++;
  p.stalled = true;
  const el = p.el;
  el.removeAttribute('src');
  el.load();
  el.src = p.url;
  el.load();
  p.phase = { kind: 'seek', since: now() };
  const resume = () => { if (p.span) seek(); };
  el.addEventListener('loadedmetadata', resume, { once: true });
}

function tick() {
  p.raf = 0;
  const el = p.el;
  const t = now();
  if (p.span && p.phase) {
    if (p.phase.kind === 'play') {
      p.phase.position = el.currentTime;
      if (Math.abs(p.phase.position - p.phase.startPosition) > 0.02) {
        if (p.t0) KV_playerStats.starts.push(t - p.t0);
        p.t0 = 0;
        if (p.stalled) KV_playerStats.recovered++;
        p.stalled = false;
        p.phase = null;
        p.lastPos = el.currentTime * 1000;
        p.lastPosAt = t;
        changed();
      }
    }
    if (p.phase && KV_watchdogVerdict(p.phase, t) === 'reload') reload();
  }
  if (p.span && !p.phase && !el.paused) {
    // The element's clock moves in steps (it is refreshed every few frames): between steps the
    // position is carried forward by the time passed, so the stop does not wait for the next step.
    const reported = el.currentTime * 1000;
    if (reported !== p.lastPos) { p.lastPos = reported; p.lastPosAt = t; }
    // Carried at most 120 ms: a playback that lags the wall clock must not be stopped early.
    const ms = Math.max(reported, p.lastPos + Math.min(120, (t - p.lastPosAt) * p.speed));
    // Near the end a timer for the exact remainder: frames come late on a busy machine.
    if (!p.stopTimer && ms < p.span.to - 8 && p.span.to - ms < 300) {
      p.stopTimer = setTimeout(() => { p.stopTimer = 0; if (p.raf) cancelAnimationFrame(p.raf); tick(); },
        Math.max(0, (p.span.to - ms) / p.speed - 4));
    }
    if (ms >= p.span.to - 8) {
      if (p.span.loop) {
        KV_playerStats.loops++;
        seek();
      } else {
        el.pause();
        const at = el.currentTime * 1000;
        KV_playerStats.overshoots.push(at - p.span.to);
        KV_playerStats.lastStop = { at, span: { ...p.span } };
        p.span = null;
        changed();
      }
    }
  }
  if (p.onFrame) p.onFrame(el.currentTime * 1000);
  if (p.span || (el && !el.paused)) p.raf = requestAnimationFrame(tick);
}

// The playhead in milliseconds.
export function KV_playerTime() { return p.el ? p.el.currentTime * 1000 : 0; }
