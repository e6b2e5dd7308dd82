// What the script does not back (pure): subtitles with no place in the script, and script passages no
// subtitle covers.
import { KV_SPACE_OR_PUNCT_RE } from './passes.js';
import { KV_runSliced, KV_runWhole } from '../bridge/slices.js';

// A passage must hold at least this many characters other than punctuation and white space to be listed.
export const KV_MIN_UNREAD = 10;
const EXCERPT = 24;

// Subtitles the check could not place: { k (result position), index, text }.
export function KV_unplacedSubtitles(results, subs) {
  return KV_runWhole(unplacedSteps(results, subs));
}

function* unplacedSteps(results, subs) {
  const out = [];
  for (let k = 0; k < results.length; k++) {
    if (!(k in results)) continue;
    const r = results[k];
    if (r && !r.matched && subs[k]) out.push({ k, index: r.index, text: String(subs[k].text ?? '') });
    yield;
  }
  return out;
}

// Both lists of what the script does not back, a slice at a time (see slices.js): { subs, src }.
export async function KV_unbackedSliced(results, subs, source, slicer) {
  const unplaced = await KV_runSliced(unplacedSteps(results, subs), slicer);
  const unread = await KV_runSliced(unreadSteps(source, results, KV_MIN_UNREAD), slicer);
  return { subs: unplaced, src: unread };
}

function countText(s) {
  let n = 0;
  for (const ch of s) if (!KV_SPACE_OR_PUNCT_RE.test(ch)) n++;
  return n;
}

// Script passages no matched subtitle's script text covers, paragraph by paragraph (paragraphs are the
// non-empty lines, numbered from 1): { para, start, text, near } with near = the position of the last
// result placed before the passage (-1: none). A result's script text is looked for from where the
// previous one ended, then from the start (a subtitle placed out of order).
export function KV_unreadPassages(source, results, min = KV_MIN_UNREAD) {
  return KV_runWhole(unreadSteps(source, results, min));
}

function* unreadSteps(source, results, min) {
  const src = String(source ?? '');
  if (!src) return [];
  const covered = new Uint8Array(src.length + 1);
  const starts = [];
  let cursor = 0;
  for (let k = 0; k < results.length; k++) {
    yield;
    if (!(k in results)) continue;
    const r = results[k];
    const t = r && r.matched ? String(r.source_text ?? '') : '';
    if (!t) continue;
    let at = src.indexOf(t, cursor);
    if (at < 0) at = src.indexOf(t);
    if (at < 0) continue;
    covered.fill(1, at, at + t.length);
    starts.push([at, k]);
    cursor = at + t.length;
  }
  starts.sort((a, b) => a[0] - b[0]);
  const nearOf = (pos) => {
    let lo = 0;
    let hi = starts.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (starts[mid][0] <= pos) lo = mid + 1;
      else hi = mid;
    }
    return lo > 0 ? starts[lo - 1][1] : (starts[0]?.[1] ?? -1);
  };
  const out = [];
  let para = 0;
  let lineStart = 0;
  while (lineStart <= src.length) {
    let lineEnd = src.indexOf('\n', lineStart);
    if (lineEnd < 0) lineEnd = src.length;
    const line = src.slice(lineStart, lineEnd);
    if (line.trim()) {
      para++;
      let j = lineStart;
      while (j < lineEnd) {
        if (covered[j]) { j++; continue; }
        const from = j;
        while (j < lineEnd && !covered[j]) j++;
        const text = src.slice(from, j);
        if (countText(text) >= min) out.push({ para, start: from, text: text.trim(), near: nearOf(from) });
      }
    }
    lineStart = lineEnd + 1;
    yield;
  }
  return out;
}

// The line shown for a passage: 原文第 12 段：「…」未被朗读.
export function KV_unreadLine(p) {
  const chars = [...p.text];
  const excerpt = chars.length > EXCERPT ? `${chars.slice(0, EXCERPT).join('')}…` : p.text;
  return `原文第 ${p.para} 段：「${excerpt}」未被朗读`;
}

// Status texts of the CSV report's extra rows.
export const KV_CSV_UNPLACED = '原文中找不到位置（口播增加或未匹配）';
export const KV_CSV_UNREAD = '原文未被朗读';

// The CSV report's extra rows (label, subtitle text, script text, status): the unplaced subtitles, then
// the unread passages.
export function KV_csvExtraRows(unplaced, unread) {
  return [
    ...unplaced.map((u) => [String(u.index), u.text, '', KV_CSV_UNPLACED]),
    ...unread.map((p) => [`原文第 ${p.para} 段`, '', p.text, KV_CSV_UNREAD]),
  ];
}
