// Rules on alignment results shared by the review list, history, summary and reports: differences,
// confidence bands and the default applied set (pure).

// Confidence from this value up is high: the chip "高置信" and the default applied set.
export const KV_HIGH_CONFIDENCE = 0.8;
// Confidence from this value up (and below high) is middle; below it a correction counts as low.
export const KV_MID_CONFIDENCE = 0.55;

// Whether a result holds at least one difference.
export function KV_hasDiff(r) {
  return !!r && Array.isArray(r.diffs) && r.diffs.length > 0;
}

// Whether a result is applied by default after a run: matched, high confidence, at least one difference.
export function KV_isDefaultApplied(r) {
  return !!r && !!r.matched && (Number(r.confidence) || 0) >= KV_HIGH_CONFIDENCE && KV_hasDiff(r);
}

// The default applied set of a result list. The set holds list positions (from 0), never cue
// numbers: numbers repeat where two files were joined (1, 2, 1, 2).
export function KV_defaultApplied(results) {
  const applied = new Set();
  results.forEach((r, k) => {
    if (KV_isDefaultApplied(r)) applied.add(k);
  });
  return applied;
}

// How many matched results carry a corrected text changed by hand since the run (edits or quick operations).
export function KV_editCount(results) {
  let n = 0;
  for (const r of results || []) {
    if (r && r.matched && typeof r._orig === 'string' && r.corrected_text !== r._orig) n++;
  }
  return n;
}
