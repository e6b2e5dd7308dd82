// Identical proposals grouped so they are decided once (pure): the same subtitle characters replaced
// by the same script characters.
import { KV_sliceRanges } from '../bridge/slices.js';

// Groups of at least minCount rows, largest first (then by first row): { key, from, to, rows } with
// rows = result positions, each row once per group.
export function KV_proposalGroups(results, minCount = 2) {
  const byKey = new Map();
  groupRows(byKey, results, 0, results.length);
  return finishGroups(byKey, minCount);
}

// The same a range of rows at a time (see slices.js).
export async function KV_proposalGroupsSliced(results, slicer, minCount = 2) {
  const byKey = new Map();
  await KV_sliceRanges(results.length, (from, to) => groupRows(byKey, results, from, to), slicer);
  return finishGroups(byKey, minCount);
}

function groupRows(byKey, results, from, to) {
  for (let k = from; k < to; k++) {
    if (!(k in results)) continue;
    const r = results[k];
    if (!r?.matched || !Array.isArray(r.diffs)) continue;
    const seen = new Set();
    for (const d of r.diffs) {
      if (d.diff_type !== 'replace') continue;
      const from = String(d.sub_char ?? '');
      const to = String(d.src_char ?? '');
      if (!from || !to || from === to) continue;
      const key = `${from}→${to}`;
      if (seen.has(key)) continue;
      seen.add(key);
      let g = byKey.get(key);
      if (!g) byKey.set(key, (g = { key, from, to, rows: [] }));
      g.rows.push(k);
    }
  }
}

function finishGroups(byKey, minCount) {
  return [...byKey.values()].filter((g) => g.rows.length >= minCount)
    .sort((a, b) => b.rows.length - a.rows.length || a.rows[0] - b.rows[0]);
}

// 'all', 'none' or 'some' of a group's rows ticked.
export function KV_groupTicks(group, results, applied) {
  let on = 0;
  for (const k of group.rows) if (applied.has(k)) on++;
  return on === 0 ? 'none' : on === group.rows.length ? 'all' : 'some';
}

// Ticks (on) or unticks every row of a group.
export function KV_setGroup(group, results, applied, on) {
  for (const k of group.rows) {
    if (on) applied.add(k);
    else applied.delete(k);
  }
}
