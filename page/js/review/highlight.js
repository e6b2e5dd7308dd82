// Marks the differences of one result inside a subtitle or source text, as escaped markup.

import { KV_escapeHtml } from '../workflow/util.js';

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

// What each kind of difference looks like in each cell. A difference either colours the character at
// its position ('char') or stands between characters as a small marker in front of that position
// ('gap'): the subtitle has no character where something is missing, the source none where the
// subtitle had one too many. Each difference is drawn once, in the cell where its character lives.
const SHAPES = {
  subtitle: {
    insert: { at: 'gap', cls: 'diff-i', tip: () => TIP_INSERT, sign: '+', ch: 'src_char' },
    delete: { at: 'char', cls: 'diff-d', tip: () => TIP_DELETE },
    punct: { at: 'char', cls: 'diff-p', tip: () => TIP_PUNCT },
    replace: { at: 'char', cls: 'diff-r', tip: (d) => `将改为「${d.src_char ?? ''}」` },
  },
  source: {
    insert: { at: 'char', cls: 'diff-i', tip: () => TIP_INSERT },
    delete: { at: 'gap', cls: 'diff-gap', tip: () => TIP_DELETE, sign: '−', ch: 'sub_char' },
    punct: { at: 'char', cls: 'diff-p', tip: () => TIP_PUNCT },
    replace: { at: 'char', cls: 'diff-r', tip: (d) => `字幕为「${d.sub_char ?? ''}」` },
  },
};

function shapeOf(kind, d) {
  const table = SHAPES[kind === 'source' ? 'source' : 'subtitle'];
  return table[d.diff_type] || table.replace;
}

// Escaped text with every difference drawn once at its place; kind 'source' reads pos_src, otherwise
// pos_sub. Markers at one position come first, in list order (several missing characters in a row make
// one marker), then the character with its colour. When several differences colour the same character
// the first that is not punctuation gives the colour; every hint is kept.
export function KV_highlight(text, diffs, kind, { marks = false } = {}) {
  text = String(text ?? '');
  const tags = marks ? KV_markupRanges(text) : [];
  const plain = (a, b) => plainRun(text, a, b, tags);
  const source = kind === 'source';
  const starts = KV_byteStarts(text);
  const key = source ? 'pos_src' : 'pos_sub';
  const gaps = new Map();
  const chars = new Map();
  for (const d of diffs || []) {
    if (!d) continue;
    const p = KV_byteToIndex(starts, Number(d[key]));
    const shape = shapeOf(kind, d);
    if (shape.at === 'gap') {
      const list = gaps.get(p) || [];
      const last = list[list.length - 1];
      const ch = String(d[shape.ch] ?? '');
      if (last && last.shape === shape) last.chars += ch;
      else list.push({ shape, chars: ch, d });
      gaps.set(p, list);
      continue;
    }
    const cur = chars.get(p);
    if (!cur) chars.set(p, { d, shape, hints: d.hint ? [d.hint] : [] });
    else {
      if (cur.d.diff_type === 'punct' && d.diff_type !== 'punct') Object.assign(cur, { d, shape });
      else if (cur.d.diff_type === 'punct' && d.diff_type === 'punct') Object.assign(cur, { d, shape, hints: [] });
      if (d.hint && !cur.hints.includes(d.hint)) cur.hints.push(d.hint);
    }
  }
  const n = text.length;
  const at = [...new Set([...gaps.keys(), ...chars.keys()])].sort((a, b) => a - b);
  let out = '';
  let last = 0;
  for (const p of at) {
    if (p > n || p < last) continue;
    out += plain(last, p);
    for (const g of gaps.get(p) || []) {
      if (!g.chars) continue;
      out += `<span class="${g.shape.cls}" title="${KV_escapeHtml(g.shape.tip(g.d))}">${g.shape.sign}${KV_escapeHtml(g.chars)}</span>`;
    }
    last = p;
    if (p >= n) break;
    const w = text.codePointAt(p) > 0xffff ? 2 : 1;
    const ch = KV_escapeHtml(text.slice(p, p + w));
    last = p + w;
    const mark = chars.get(p);
    if (!mark) {
      out += ch;
      continue;
    }
    out += `<span class="${mark.shape.cls}" title="${KV_escapeHtml(mark.shape.tip(mark.d))}">${ch}</span>`;
    // Hints belong to the subtitle's wrong character; the source cell would only repeat them.
    if (!source) for (const h of mark.hints) out += `<span class="diff-hint">${KV_escapeHtml(h)}</span>`;
  }
  out += plain(last, n);
  // A difference that colours a character but stands after the last one: a punctuation mark the
  // subtitle lacks at its end, shown as a marker.
  const tail = chars.get(n);
  if (tail && tail.d.src_char && !source) {
    out += `<span class="${tail.shape.cls}" title="${KV_escapeHtml(tail.shape.tip(tail.d))}">+${KV_escapeHtml(tail.d.src_char)}</span>`;
  }
  return out;
}

// Markup inside a subtitle: ASS override blocks ({\\i1}, {\\an8}), ASS line breaks and hard spaces
// (\\N, \\n, \\h) and HTML-like tags (<i>, </font>). Returns [start, end, tag] in order.
const MARKUP_RE = /\{\\[^{}]*\}|\\[Nnh]|<\/?[A-Za-z][^<>]{0,200}>/g;

export function KV_markupRanges(text) {
  const out = [];
  for (const m of String(text ?? '').matchAll(MARKUP_RE)) out.push([m.index, m.index + m[0].length, m[0]]);
  return out;
}

// The short label of a tag's mark: ↵ for a line break, ⍽ for a hard space, else the tag's own words.
export function KV_markupLabel(tag) {
  if (tag === '\\N' || tag === '\\n') return '↵';
  if (tag === '\\h') return '⍽';
  let inner = tag.startsWith('{') ? tag.slice(1, -1).split('\\').filter(Boolean).join(' ') : tag.slice(1, -1).split(/\s/)[0];
  inner = inner.trim();
  return inner.length > 8 ? `${inner.slice(0, 7)}…` : inner || '·';
}

function markHtml(tag) {
  return `<span class="mk" title="${KV_escapeHtml(tag)}">${KV_escapeHtml(KV_markupLabel(tag))}</span>`;
}

// Escaped text[a, b) with every tag that starts inside it drawn as a mark and the tag's own characters left out.
function plainRun(text, a, b, tags) {
  if (tags.length === 0 || a >= b) return KV_escapeHtml(text.slice(a, b));
  let out = '';
  let i = a;
  for (const [s, e, tag] of tags) {
    if (e <= i) continue;
    if (s >= b) break;
    if (s > i) out += KV_escapeHtml(text.slice(i, s));
    if (s >= a) out += markHtml(tag);
    i = Math.min(e, b);
  }
  if (i < b) out += KV_escapeHtml(text.slice(i, b));
  return out;
}

// A subtitle text with no differences, its markup drawn as marks.
export function KV_markupHtml(text) {
  const t = String(text ?? '');
  return plainRun(t, 0, t.length, KV_markupRanges(t));
}
