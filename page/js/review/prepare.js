// What the page does to an alignment's answer before the list shows it: the punctuation policy, the
// high-precision pass, the word pass, the texts as the run left them, the default applied set and the
// counts of the statistics cards; a range of rows at a time, so a long list never holds the window.
import { KV_applyPunctPolicy } from './punctpolicy.js';
import { KV_highPrecisionPassSliced, KV_wordPassSliced } from './passes.js';
import { KV_hasDiff, KV_isDefaultApplied } from './results.js';
import { KV_sliceRanges, KV_slicer } from '../bridge/slices.js';

// Changes results in place exactly as the passes run one after another would; returns the default
// applied set and the counts { applied, matched, diff }. opts: { policy, high, preset, dict }.
export async function KV_prepareResults(results, subs, source, opts, slicer = KV_slicer()) {
  const { policy, high, preset, dict } = opts;
  // The policy works row by row: a range of the lists is the same work on those rows.
  await KV_sliceRanges(results.length, (from, to) => {
    KV_applyPunctPolicy(results.slice(from, to), subs.slice(from, to), policy);
  }, slicer);
  if (high) await KV_highPrecisionPassSliced(results, subs, source, slicer);
  await KV_wordPassSliced(results, subs, preset, dict, slicer);
  const applied = new Set();
  let matched = 0;
  let diff = 0;
  await KV_sliceRanges(results.length, (from, to) => {
    for (let k = from; k < to; k++) {
      const r = results[k];
      r._orig = r.corrected_text;
      if (KV_isDefaultApplied(r)) applied.add(k);
      if (r.matched) matched++;
      if (KV_hasDiff(r)) diff++;
    }
  }, slicer);
  return { applied, matched, diff };
}
