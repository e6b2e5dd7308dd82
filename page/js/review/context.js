// The script around a row (pure): where each matched row's script text stands in the script, and the
// stretch of script shown beside the current row, cut into pieces by who reads them.

const SPACE_OR_PUNCT = /[\s\p{P}\p{S}]/u;

// Where each result's script text stands: { starts, ends } (UTF-16 offsets; -1 when not placed). A text
// is looked for from where the previous one ended, then from the start (a line placed out of order).
export function KV_placeStretches(source, results) {
  const src = String(source ?? '');
  const n = results.length;
  const starts = new Int32Array(n).fill(-1);
  const ends = new Int32Array(n).fill(-1);
  let cursor = 0;
  for (let k = 0; k < n; k++) {
    const r = results[k];
    const t = r && r.matched ? String(r.source_text ?? '') : '';
    if (!t) continue;
    let at = src.indexOf(t, cursor);
    if (at < 0) at = src.indexOf(t);
    if (at < 0) continue;
    starts[k] = at;
    ends[k] = at + t.length;
    cursor = at + t.length;
  }
  // Results by start, for the stretches that meet a window.
  const order = [...starts.keys()].filter((k) => starts[k] >= 0).sort((a, b) => starts[a] - starts[b] || a - b);
  return { source: src, starts, ends, order };
}

// Start of the line holding offset at, and the end of the line holding offset to.
function lineStart(src, at) {
  return src.lastIndexOf('\n', at - 1) + 1;
}

function lineEnd(src, at) {
  const e = src.indexOf('\n', at);
  return e < 0 ? src.length : e;
}

// The stretch of script shown for the result at position k: its paragraph (line) and `around` non-empty
// lines on either side, at most maxChars long (cut around the row's own stretch). Returns null when
// the row has no place in the script, else { from, to, para, segments } where segments cover [from, to)
// in order, each { text, kind, k }: kind 'cur' (the row's own stretch), 'near' (the rows just before and
// after, k tells which), 'read' (another row's stretch, or white space and punctuation no row reads) or
// 'unread' (script that no row reads).
export function KV_contextOf(places, k, { around = 1, maxChars = 700, near = 2 } = {}) {
  const { source: src, starts, ends, order } = places;
  if (!(k >= 0 && k < starts.length) || starts[k] < 0) return null;
  const s0 = starts[k];
  const e0 = ends[k];
  let from = lineStart(src, s0);
  let to = lineEnd(src, Math.max(s0, e0 - 1));
  for (let n = 0; n < around && from > 0; n++) {
    let p = from - 1;
    while (p > 0 && src[p - 1] === '\n') p--;
    from = lineStart(src, p);
  }
  for (let n = 0; n < around && to < src.length; n++) {
    let p = to + 1;
    while (p < src.length && src[p] === '\n') p++;
    to = lineEnd(src, p);
  }
  if (to - from > maxChars) {
    const spare = Math.max(0, maxChars - (e0 - s0));
    from = Math.max(from, s0 - Math.floor(spare / 2));
    to = Math.min(to, Math.max(e0, from + maxChars));
  }
  // Who reads each offset of the window: the row itself first, then its neighbours, then any other.
  const len = to - from;
  const owner = new Int32Array(len).fill(-1);
  const rank = new Uint8Array(len);
  const mark = (q, r) => {
    const a = Math.max(from, starts[q]);
    const b = Math.min(to, ends[q]);
    for (let i = a; i < b; i++) {
      if (rank[i - from] < r) { rank[i - from] = r; owner[i - from] = q; }
    }
  };
  for (const q of order) {
    if (starts[q] >= to) break;
    if (ends[q] <= from) continue;
    mark(q, q === k ? 3 : Math.abs(q - k) <= near ? 2 : 1);
  }
  const kindAt = (i) => {
    if (rank[i] === 3) return 'cur';
    if (rank[i] === 2) return 'near';
    if (rank[i] === 1) return 'read';
    return SPACE_OR_PUNCT.test(src[from + i]) ? 'gap' : 'unread';
  };
  const segments = [];
  let i = 0;
  while (i < len) {
    const kind = kindAt(i);
    const who = owner[i];
    let j = i + 1;
    while (j < len && kindAt(j) === kind && owner[j] === who) j++;
    segments.push({ text: src.slice(from + i, from + j), kind, k: who });
    i = j;
  }
  // White space and punctuation between two unread pieces are unread too; elsewhere they count as read.
  for (let n = 0; n < segments.length; n++) {
    const g = segments[n];
    if (g.kind !== 'gap') continue;
    g.kind = segments[n - 1]?.kind === 'unread' && segments[n + 1]?.kind === 'unread' ? 'unread' : 'read';
  }
  const merged = [];
  for (const g of segments) {
    const last = merged[merged.length - 1];
    if (last && last.kind === g.kind && (last.k === g.k || (g.kind !== 'near' && g.kind !== 'cur'))) last.text += g.text;
    else merged.push({ ...g });
  }
  let para = 0;
  for (let p = 0; p <= s0;) {
    const e = lineEnd(src, p);
    if (src.slice(p, e).trim()) para++;
    if (e >= s0) break;
    p = e + 1;
  }
  return { from, to, para, segments: merged };
}
