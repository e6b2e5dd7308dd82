// Pure parts of the history: record building, list rows, loading a record.
import { KV_escapeHtml } from '../workflow/util.js';
import { KV_hasDiff } from '../review/results.js';
import { KV_sliceRanges } from '../bridge/slices.js';

// Run id: milliseconds since 1970, "_" and five random base-36 characters.
export function KV_historyId(ms, rand = Math.random) {
  const digits = '0123456789abcdefghijklmnopqrstuvwxyz';
  let tail = '';
  for (let i = 0; i < 5; i++) tail += digits[Math.floor(rand() * 36) % 36];
  return `${ms}_${tail}`;
}

// The history record of the current run as reviewed; time is the formatted save time. The store keeps
// no applied set, so the ticks travel in the texts: a matched row left unticked is stored with its
// subtitle's own text as the corrected text, and loading ticks exactly the rows whose text differs.
export function KV_buildHistoryRecord(st, id, time) {
  const rows = recordRows(st);
  rows.add(0, rows.count);
  return rows.record(id, time);
}

// The same record a range of rows at a time (see slices.js), with its mark (KV_historyMark) taken in
// the same pass: { record, mark }.
export async function KV_buildHistoryRecordSliced(st, id, time, slicer) {
  const rows = recordRows(st);
  await KV_sliceRanges(rows.count, (from, to) => rows.add(from, to), slicer);
  return { record: rows.record(id, time), mark: rows.mark() };
}

// What a save of the run would store that the user can change (the ticks and the corrected texts), as
// one text: a run whose mark has not changed since its last save needs no new save.
export function KV_historyMark(st) {
  const rows = recordRows(st);
  rows.add(0, rows.count);
  return rows.mark();
}

function recordRows(st) {
  const subs = st.subs || [];
  const applied = st.applied || new Set();
  const source = st.results || [];
  const results = new Array(source.length);
  const ticked = [];
  const texts = new Array(source.length);
  let diffCount = 0;
  return {
    count: source.length,
    add(from, to) {
      for (let i = from; i < to; i++) {
        if (!(i in source)) continue;
        const r = source[i];
        const on = applied.has(i);
        if (on) ticked.push(i);
        const row = !r || !r.matched || on || !subs[i] ? r : { ...r, corrected_text: subs[i].text };
        results[i] = row;
        texts[i] = row?.corrected_text;
        if (KV_hasDiff(row)) diffCount++;
      }
    },
    record(id, time) {
      return {
        id,
        time,
        sub_name: st.subName || '未命名字幕',
        format: st.format || '',
        sub_count: (st.subs || []).length,
        source_name: st.sourceName || '未命名原文',
        source_chars: Number(st.sourceChars) || 0,
        diff_count: diffCount,
        applied_count: st.applied ? st.applied.size : 0,
        subs: st.subs || [],
        source: st.source || '',
        results,
      };
    },
    mark() {
      return `${ticked.join(',')}\u0001${texts.map((t) => (typeof t === 'string' ? t : '\u0002')).join('\u0000')}`;
    },
  };
}

// One row of the history list (every text escaped).
export function KV_historyRowHtml(m) {
  const e = KV_escapeHtml;
  const meta = `${m.time} · ${m.format || 'SRT'} · ${m.sub_count} 条 · 差异 ${m.diff_count} · 已应用 ${m.applied_count}`;
  return `<div class="hist-row" data-id="${e(m.id)}">` +
    '<div class="hist-main">' +
    `<div class="hist-name" title="${e(m.sub_name)}">${e(m.sub_name)}</div>` +
    `<div class="hist-meta">${e(meta)}</div>` +
    (m.source_name ? `<div class="hist-src">原文：${e(m.source_name)}</div>` : '') +
    '</div><div class="hist-acts">' +
    '<button type="button" class="btn small" data-act="recheck">重新校对</button>' +
    '<button type="button" class="btn small" data-act="reexport">重新导出</button>' +
    '<button type="button" class="btn small danger" data-act="delete">删除</button>' +
    '</div></div>';
}

// The state fields a loaded record sets: results get _orig, and the rows whose corrected text differs
// from their subtitle are ticked (the ticks as they were saved; see KV_buildHistoryRecord).
export function KV_historyState(rec) {
  const list = (v) => (Array.isArray(v) ? v : []);
  const text = (v) => (typeof v === 'string' ? v : '');
  const results = list(rec.results);
  for (const r of results) {
    if (r && !('_orig' in r)) r._orig = r.corrected_text;
  }
  const subs = list(rec.subs);
  const applied = new Set();
  results.forEach((r, i) => {
    if (r && r.matched && subs[i] && typeof r.corrected_text === 'string' && r.corrected_text !== subs[i].text) {
      applied.add(i);
    }
  });
  return {
    subs,
    subPath: null,
    subName: text(rec.sub_name),
    format: text(rec.format),
    source: text(rec.source),
    sourceName: text(rec.source_name),
    sourceChars: Number(rec.source_chars) || 0,
    results,
    applied,
    historyId: text(rec.id) || null,
  };
}

// The id of the stored record of the same programme as record (the same subtitle file and script: names
// and sizes alike), or null: a re-check replaces that record rather than adding another.
export function KV_pairRecordId(list, record) {
  if (!Array.isArray(list) || !record) return null;
  const same = (m) => m && typeof m.id === 'string' && m.id !== '' &&
    m.sub_name === record.sub_name && m.source_name === record.source_name &&
    Number(m.sub_count) === Number(record.sub_count) && Number(m.source_chars) === Number(record.source_chars);
  const hit = list.find(same);
  return hit ? hit.id : null;
}
