// The review in progress as it is kept between starts (pure): the large part (files, subtitles,
// results) written when a result list changes, the small part (ticks, edits) written while the user
// works, bringing both back, and the offer's text.

// The files of the page: the batch items, the current one as the state holds it (after a history
// load into an empty batch, the state alone).
export function KV_reviewFiles(st) {
  const fromState = {
    name: st.subName || '',
    path: st.subPath ?? null,
    format: st.format || '',
    encoding: st.encoding,
    subs: st.subs || [],
    results: st.results || [],
    applied: st.applied || new Set(),
    historyId: st.historyId ?? null,
    aligned: (st.results || []).length > 0,
  };
  const batch = Array.isArray(st.batch) ? st.batch : [];
  if (!batch[st.cur]) return [{ ...fromState, warning: '' }];
  return batch.map((it, k) => (k === st.cur
    ? { ...fromState, warning: it.warning || '', aligned: !!it.aligned || fromState.aligned }
    : {
      name: it.name || '', path: it.path ?? null, format: it.format || '', encoding: it.encoding, warning: it.warning || '',
      subs: it.subs || [], results: it.results || [], applied: it.applied || new Set(), historyId: it.historyId ?? null,
      aligned: !!it.aligned,
    }));
}

// The rows whose corrected text differs from the text of the run: [position, text].
function editsOf(results) {
  const out = [];
  for (let k = 0; k < results.length; k++) {
    const r = results[k];
    if (r && typeof r._orig === 'string' && r.corrected_text !== r._orig) out.push([k, r.corrected_text]);
  }
  return out;
}

// The small part: per file its ticks, its edits and whether it holds work not yet exported, and the
// undo history ({ file: its position, done, undone }) when there is one.
export function KV_keptMarks(files, token, time, isDirty = () => false, undo = null) {
  const marks = {
    token,
    time,
    files: files.map((f) => ({ applied: [...f.applied], edits: editsOf(f.results), dirty: !!isDirty(f) })),
  };
  if (undo && Number.isInteger(undo.file)) marks.undo = { file: undo.file, done: undo.done, undone: undo.undone };
  return marks;
}

// The large part, carrying the small part of its own moment (used when the later small part is missing).
export function KV_keptBase(st, files, token, time, isDirty, undo = null) {
  const cur = Array.isArray(st.batch) && st.batch[st.cur] ? st.cur : 0;
  return {
    v: 1,
    token,
    time,
    cur,
    source: st.source || '',
    sourceName: st.sourceName || '',
    sourceChars: Number(st.sourceChars) || 0,
    files: files.map((f) => ({
      name: f.name, path: f.path, format: f.format, encoding: f.encoding ?? null, warning: f.warning || '',
      subs: f.subs, results: f.results, historyId: f.historyId, aligned: f.aligned,
    })),
    marks: KV_keptMarks(files, token, time, isDirty, undo),
  };
}

// The small part that goes with base: the later one when it names base, else base's own.
function marksFor(base, marks) {
  if (marks && typeof marks === 'object' && marks.token === base.token && Array.isArray(marks.files)) return marks;
  return base.marks && Array.isArray(base.marks.files) ? base.marks : { files: [], time: base.time };
}

// What a kept review brings back ({ base, marks } as stored), or null when it is not usable:
// { time, cur, source, sourceName, sourceChars, batch: items with results, applied set, dirty,
// undo: the current file's kept undo history or null }.
// Each file stands on its own: one that cannot be used (the store could not read it) is left out
// and the others come back.
export function KV_keptRestore(kept) {
  const base = kept && kept.base;
  if (!base || typeof base !== 'object' || !Array.isArray(base.files) || base.files.length === 0) return null;
  const marks = marksFor(base, kept.marks);
  const batch = [];
  let cur = 0;
  let curKept = false;
  for (let i = 0; i < base.files.length; i++) {
    const f = base.files[i];
    if (!f || !Array.isArray(f.subs) || !Array.isArray(f.results)) continue;
    const m = (Array.isArray(marks.files) && marks.files[i]) || {};
    const results = f.results;
    for (const r of results) {
      if (r && typeof r === 'object' && typeof r._orig === 'string') r.corrected_text = r._orig;
    }
    for (const e of Array.isArray(m.edits) ? m.edits : []) {
      const r = Array.isArray(e) ? results[e[0]] : null;
      if (r && typeof e[1] === 'string') r.corrected_text = e[1];
    }
    if (i === base.cur) {
      cur = batch.length;
      curKept = true;
    }
    batch.push({
      path: typeof f.path === 'string' ? f.path : null,
      name: String(f.name || ''),
      format: String(f.format || ''),
      encoding: f.encoding ?? undefined,
      warning: String(f.warning || ''),
      subs: f.subs,
      results,
      applied: new Set(Array.isArray(m.applied) ? m.applied : []),
      historyId: typeof f.historyId === 'string' ? f.historyId : null,
      aligned: !!f.aligned && results.length > 0,
      dirty: !!m.dirty,
    });
  }
  if (batch.length === 0) return null;
  // The undo history belongs to the file that was current, and only while that file came back.
  const undo = curKept && marks.undo && typeof marks.undo === 'object' && marks.undo.file === base.cur ? marks.undo : null;
  return {
    undo: undo ? { done: undo.done, undone: undo.undone } : null,
    time: String(marks.time || base.time || ''),
    cur,
    source: String(base.source || ''),
    sourceName: String(base.sourceName || ''),
    sourceChars: Number(base.sourceChars) || 0,
    batch,
  };
}

// The line naming the kept parts that could not be read and were set aside; empty when none.
export function KV_keptUnreadable(kept) {
  const names = kept && Array.isArray(kept.unreadable) ? kept.unreadable.filter((n) => typeof n === 'string') : [];
  if (names.length === 0) return '';
  return `上次保存的进度中有 ${names.length} 个文件无法读取，已另存为 ${names.join('、')}`;
}

// "恢复上次未完成的校对（节目.srt，2026-12-15 22:40）"; several files name the current one and the count.
export function KV_keptOffer(restored) {
  const files = restored.batch;
  const name = files[restored.cur]?.name || '未命名字幕';
  const who = files.length > 1 ? `${name} 等 ${files.length} 个文件` : name;
  return `恢复上次未完成的校对（${who}，${restored.time.slice(0, 16)}）`;
}

// Runs fn at most once every ms while poked: the first poke waits at least minWait (so a save never
// runs inside the action that caused it), later ones until ms after the last run. flush() runs it now.
export function KV_throttle(fn, ms, { minWait = 250, now = () => Date.now(), setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
  let timer = null;
  let last = -Infinity;
  const run = () => {
    timer = null;
    last = now();
    return fn();
  };
  return {
    poke() {
      if (timer !== null) return;
      timer = setTimer(run, Math.max(minWait, last + ms - now()));
    },
    flush() {
      if (timer !== null) clearTimer(timer);
      return run();
    },
    pending() {
      return timer !== null;
    },
  };
}
