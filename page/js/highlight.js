// Marks the differences of one result inside a subtitle or source text, as escaped markup.

import { KV_escapeHtml } from './util.js';

// For every UTF-16 unit (and one past the end): the UTF-8 bytes before its character.
export function KV_byteStarts(text) {
  const n = text.length;
  const starts = new Array(n + 1);
  let bytes = 0;
  let i = 0;
  while (i < n) {
    const cp = text.codePointAt(i);
    starts[i] = bytes;
    if (cp > 0xffff) {
      starts[i + 1] = bytes;
      bytes += 4;
      i += 2;
    } else {
      bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
      i += 1;
    }
  }
  starts[n] = bytes;
  return starts;
}

// The first UTF-16 position whose byte start is at least offset (0 below, text length at or past the end).
export function KV_byteToIndex(starts, offset) {
  const n = starts.length - 1;
  if (!(offset > 0)) return 0;
  if (offset >= starts[n]) return n;
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (starts[mid] < offset) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

const TIP_INSERT = '漏字，按原文补入';
const TIP_DELETE = '字幕多字，将删除';
const TIP_PUNCT = '标点差异';

function markup(d, ch) {
  const src = KV_escapeHtml(d.src_char ?? '');
  if (d.diff_type === 'insert') {
    return `<span class="diff-i" title="${TIP_INSERT}">+${src}</span>${ch}`;
  }
  let out;
  if (d.diff_type === 'delete') out = `<span class="diff-d" title="${TIP_DELETE}">${ch}</span>`;
  else if (d.diff_type === 'punct') out = `<span class="diff-p" title="${TIP_PUNCT}">${ch}</span>`;
  else out = `<span class="diff-r" title="将改为「${src}」">${ch}</span>`;
  if (d.hint) out += `<span class="diff-hint">${KV_escapeHtml(d.hint)}</span>`;
  return out;
}

// Escaped text with each difference's mark; kind 'source' reads pos_src, otherwise pos_sub.
export function KV_highlight(text, diffs, kind) {
  text = String(text ?? '');
  const starts = KV_byteStarts(text);
  const key = kind === 'source' ? 'pos_src' : 'pos_sub';
  const marks = new Map();
  for (const d of diffs || []) {
    const p = KV_byteToIndex(starts, Number(d[key]));
    const cur = marks.get(p);
    if (cur === undefined || cur.diff_type === 'punct') marks.set(p, d);
  }
  const n = text.length;
  const at = [...marks.keys()].filter((p) => p < n).sort((a, b) => a - b);
  let out = '';
  let last = 0;
  for (const p of at) {
    const w = text.codePointAt(p) > 0xffff ? 2 : 1;
    out += KV_escapeHtml(text.slice(last, p)) + markup(marks.get(p), KV_escapeHtml(text.slice(p, p + w)));
    last = p + w;
  }
  out += KV_escapeHtml(text.slice(last));
  // A missing character after the last one has nothing to sit on: show it on its own at the end.
  const tail = marks.get(n);
  if (tail !== undefined && (tail.diff_type === 'insert' || tail.diff_type === 'punct') && tail.src_char) {
    const cls = tail.diff_type === 'insert' ? 'diff-i' : 'diff-p';
    const tip = tail.diff_type === 'insert' ? TIP_INSERT : TIP_PUNCT;
    out += `<span class="${cls}" title="${tip}">+${KV_escapeHtml(tail.src_char)}</span>`;
  }
  return out;
}
