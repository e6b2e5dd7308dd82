// Find and filter over every row of the review list, whatever is rendered (pure).
import { KV_hasDiff } from './results.js';
import { KV_chipOf } from './quickops.js';

// The four difference types of the legend.
export const KV_DIFF_TYPES = Object.freeze(['replace', 'delete', 'insert', 'punct']);

// A filter that lets every row through.
export function KV_emptyFilter() {
  return { types: [], band: '', edited: false, ticked: '' };
}

// Whether a filter leaves rows out.
export function KV_filterActive(f) {
  return !!f && ((f.types && f.types.length > 0) || !!f.band || !!f.edited || !!f.ticked);
}

// Whether a row's text was changed by hand or by a quick operation since the run.
export function KV_isEdited(r) {
  return !!r && r.matched && typeof r._orig === 'string' && r.corrected_text !== r._orig;
}

// Whether one result passes the filter. Types: any difference of a chosen type; band: the chip class
// ('hi', 'mid', 'low', 'none' = not matched) or 'least' (matched, confidence at most f.cut: see
// KV_leastCut); ticked: 'on' or 'off'.
export function KV_rowPasses(r, applied, f, k) {
  if (!KV_filterActive(f)) return true;
  if (f.types && f.types.length > 0) {
    if (!KV_hasDiff(r)) return false;
    // Any other type is drawn red like a replacement, so it is filtered with them.
    const typeOf = (d) => (KV_DIFF_TYPES.includes(d.diff_type) ? d.diff_type : 'replace');
    if (!r.diffs.some((d) => f.types.includes(typeOf(d)))) return false;
  }
  if (f.band === 'least') {
    if (!r.matched || !((Number(r.confidence) || 0) <= f.cut)) return false;
  } else if (f.band && KV_chipOf(r).cls !== f.band) return false;
  if (f.edited && !KV_isEdited(r)) return false;
  if (f.ticked === 'on' && !applied.has(k)) return false;
  if (f.ticked === 'off' && applied.has(k)) return false;
  return true;
}

// Positions of the results (with a subtitle) that pass the filter, in order.
export function KV_filterRows(results, subs, applied, f) {
  const out = [];
  const active = KV_filterActive(f);
  for (let i = 0; i < results.length; i++) {
    if (!subs[i]) continue;
    if (!active || KV_rowPasses(results[i], applied, f, i)) out.push(i);
  }
  return out;
}

// Positions (from order) whose subtitle, script or corrected text holds the query; letters match
// regardless of case. An empty query finds nothing.
export function KV_findHits(results, subs, query, order) {
  const q = String(query ?? '').toLowerCase();
  if (!q) return [];
  // A query without cased letters (most Chinese searches) finds the same in the texts as they are,
  // so a search of a long list need not lower-case every text.
  const cased = q !== q.toUpperCase();
  const holds = cased
    ? (t) => typeof t === 'string' && t.toLowerCase().includes(q)
    : (t) => typeof t === 'string' && t.includes(q);
  const hits = [];
  for (const i of order) {
    const r = results[i];
    if (holds(subs[i]?.text) || holds(r?.source_text) || holds(r?.corrected_text)) hits.push(i);
  }
  return hits;
}

// The hit to go to from the current one (its place in hits, -1 for none) in direction dir; wraps round.
export function KV_nextHit(hits, current, dir = 1) {
  if (hits.length === 0) return -1;
  if (current < 0) return dir > 0 ? 0 : hits.length - 1;
  return (current + dir + hits.length) % hits.length;
}

// The find bar's count: "3 / 17", or "0 / 0".
export function KV_hitCount(hits, current) {
  return `${hits.length === 0 ? 0 : current + 1} / ${hits.length}`;
}

// Bulk action over the given rows only: 'all' (matched with differences), 'high' (default rule), 'none'.
// positions[i] is the list position of rows[i] (the applied set keys by position).
export function KV_bulkRows(kind, rows, applied, isDefault, positions) {
  rows.forEach((r, i) => {
    const k = positions[i];
    if (kind === 'none') applied.delete(k);
    else if (kind === 'all' ? r.matched && KV_hasDiff(r) : isDefault(r)) applied.add(k);
  });
}

// How many results each confidence band holds: { hi, mid, low, none, total }.
export function KV_bandCounts(results) {
  const out = { hi: 0, mid: 0, low: 0, none: 0, total: 0 };
  for (const r of results) {
    if (!r) continue;
    out[KV_chipOf(r).cls]++;
    out.total++;
  }
  return out;
}

// The confidence at or below which the least certain share of the matched results lies (their real
// distribution, not fixed bands): the confidence of the matched result at that rank from the bottom.
// -1 when nothing is matched.
export function KV_leastCut(results, share = 0.1) {
  const conf = [];
  for (const r of results) if (r && r.matched) conf.push(Number(r.confidence) || 0);
  if (conf.length === 0) return -1;
  conf.sort((a, b) => a - b);
  return conf[Math.max(0, Math.ceil(conf.length * share) - 1)];
}

// The label of a band option with its share of the rows: "高置信 · 1204 条（85%）".
export function KV_bandLabel(name, n, total) {
  const pct = total > 0 ? Math.round((n / total) * 100) : 0;
  return `${name} · ${n} 条（${n > 0 && pct === 0 ? '<1' : pct}%）`;
}
