// Pure parts of the export step: summary figures, the Word report's record shape, the support mail link.
import { KV_MID_CONFIDENCE, KV_hasDiff } from '../review/results.js';

// Figures of the export summary.
export function KV_summaryCounts(subs, results, applied) {
  return {
    total: subs.length,
    diff: results.filter(KV_hasDiff).length,
    applied: applied.size,
    unmatched: results.filter((r) => r && !r.matched).length,
    low: results.filter((r) => r && r.matched && (Number(r.confidence) || 0) < KV_MID_CONFIDENCE && KV_hasDiff(r)).length,
  };
}

// Summary markup: the figures line and up to two warning lines (numbers only, nothing to escape).
export function KV_summaryHtml(c) {
  let html = `<div class="sum-line">共 <b>${c.total}</b> 条字幕，含差异 <b>${c.diff}</b> 条，` +
    `已应用修正 <b>${c.applied}</b> 条。</div>`;
  if (c.unmatched > 0) {
    html += `<div class="sum-warn">注意：${c.unmatched} 条字幕未在原文中找到对应位置，未做修正，请在校对页人工检查。</div>`;
  }
  if (c.low > 0) {
    html += `<div class="sum-warn">注意：${c.low} 条为低置信修正，建议导出前在校对页逐条确认。</div>`;
  }
  return html;
}

const str = (v) => (typeof v === 'string' ? v : '');
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

// Subtitles and results reduced to exactly the fields the Word report takes (page-side fields dropped).
export function KV_docxRecords(subs, results) {
  return {
    subtitles: subs.map((s) => ({ index: s.index, start_ms: s.start_ms, end_ms: s.end_ms, text: s.text })),
    results: results.map((r) => ({
      index: r.index,
      matched: !!r.matched,
      confidence: num(r.confidence),
      source_text: str(r.source_text),
      corrected_text: str(r.corrected_text),
      note: str(r.note),
      diffs: (Array.isArray(r.diffs) ? r.diffs : []).map((d) => ({
        diff_type: str(d.diff_type),
        sub_char: str(d.sub_char),
        src_char: str(d.src_char),
        hint: str(d.hint),
        pos_sub: num(d.pos_sub),
        pos_src: num(d.pos_src),
      })),
    })),
  };
}

// mailto: link to the support mailbox with the fixed subject, percent-encoded as UTF-8.
export function KV_supportMailto(mailbox) {
  return `mailto:${mailbox}?subject=${encodeURIComponent('【专属技术支持】砚川·校对字幕')}`;
}

// The applied set (list positions) as the native commands take it: the positions, which decide, and
// the numbers they carry for readers that know only numbers.
export function KV_appliedArgs(results, applied) {
  const positions = [...applied].filter((k) => Number.isInteger(k) && k >= 0 && k < results.length && results[k])
    .sort((a, b) => a - b);
  return { appliedPositions: positions, appliedIndices: positions.map((k) => results[k].index) };
}
