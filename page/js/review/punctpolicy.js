// The subtitle punctuation policy: how the engine's answer is turned into the corrected texts and the
// differences the review lists (pure; no page, no bridge).
//
// - 'keep' (保留字幕原样): corrections change characters only. The corrected text is the subtitle with its
//   character differences applied, so its own punctuation, spaces, line breaks and markup stay; differences
//   that are only punctuation or white space are not listed.
// - 'source' (按原文补全): the engine's corrected text, punctuation copied from the script.
// - 'space' (标点转空格): the engine's corrected text with each run of clause punctuation turned into one
//   space and none at line ends; punctuation-only differences are not listed.
// Every policy then keeps display lines from ending on an opening quote or a dash and from holding
// punctuation only.

export const KV_PUNCT_POLICIES = Object.freeze([
  { value: 'keep', label: '保留字幕原样' },
  { value: 'source', label: '按原文补全' },
  { value: 'space', label: '标点转空格' },
]);
export const KV_PUNCT_POLICY_DEFAULT = 'keep';
export const KV_PUNCT_POLICY_KEY = 'kv-punct-policy';

// The stored policy, the default when none or an unknown one is stored.
export function KV_punctPolicyOf(stored) {
  return KV_PUNCT_POLICIES.some((p) => p.value === stored) ? stored : KV_PUNCT_POLICY_DEFAULT;
}

const PUNCT_OR_SPACE_RE = /^[\p{P}\p{Z}\s～~]*$/u;
// Clause punctuation: what a subtitle writes as a space.
const CLAUSE_RUN_RE = /[ \t\u3000]*[，。、；：！？…—,.;:!?～~·]+[ \t\u3000]*/gu;
// What a display line must not end on, and what a line of punctuation only is.
const OPENERS = '“‘「『《〈（【〔(["\'';
const DASHES = '—―-－';
const LINE_TAIL_RE = new RegExp(`[${escapeClass(OPENERS + DASHES)}]+$`, 'u');
// What a display line must not begin with: closing marks and clause punctuation.
const CLOSERS = '，。、；：！？…”’」』》〉）】〕,.;:!?)]';
const LINE_HEAD_RE = new RegExp(`^[${escapeClass(CLOSERS)}]+`, 'u');
const ONLY_OPENERS_RE = new RegExp(`^[${escapeClass(OPENERS)}]+$`, 'u');
// Markup that ends a subtitle text (ASS override blocks and escapes, SRT/WebVTT tags).
const LEADING_MARKUP_RE = /^(?:\{[^{}\n]*\\[^{}\n]*\}|\\[Nnh]|<[A-Za-z0-9/][^<>\n]{0,254}>)+/u;
const TRAILING_MARKUP_RE = /(?:\{[^{}\n]*\\[^{}\n]*\}|\\[Nnh]|<[A-Za-z0-9/][^<>\n]{0,254}>)+$/u;

function escapeClass(s) {
  return s.replace(/[\\\]\[^-]/g, '\\$&');
}

// Whether a text is empty or made of punctuation and white space only.
export function KV_isPunctOnly(s) {
  return PUNCT_OR_SPACE_RE.test(String(s ?? ''));
}

// Whether a difference concerns punctuation or white space only.
export function KV_isPunctDiff(d) {
  if (!d) return false;
  if (d.diff_type === 'punct') return true;
  if (d.diff_type === 'insert') return KV_isPunctOnly(d.src_char);
  if (d.diff_type === 'delete') return KV_isPunctOnly(d.sub_char);
  return KV_isPunctOnly(d.sub_char) && KV_isPunctOnly(d.src_char) && !!(d.sub_char || d.src_char);
}

function utf8Len(cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// The subtitle text with the given differences applied at their subtitle byte offsets: a replace swaps its
// character, a delete drops it, an insert goes in front of the character at its position (at the end, in
// front of any closing markup).
export function KV_applyDiffs(text, diffs) {
  text = String(text ?? '');
  const inserts = new Map();
  const swaps = new Map();
  for (const d of diffs || []) {
    const p = Number(d.pos_sub) || 0;
    if (d.diff_type === 'insert') {
      if (!inserts.has(p)) inserts.set(p, []);
      inserts.get(p).push(String(d.src_char ?? ''));
    } else if (d.diff_type === 'delete') {
      swaps.set(p, '');
    } else if (!swaps.has(p)) {
      swaps.set(p, String(d.src_char ?? ''));
    }
  }
  let out = '';
  let bytes = 0;
  for (const ch of text) {
    const add = inserts.get(bytes);
    if (add) out += add.join('');
    inserts.delete(bytes);
    out += swaps.has(bytes) ? swaps.get(bytes) : ch;
    bytes += utf8Len(ch.codePointAt(0));
  }
  // Whatever is left goes at the end, before markup that closes the text.
  const rest = [...inserts.keys()].sort((a, b) => a - b).map((k) => inserts.get(k).join('')).join('');
  if (rest) {
    const m = out.match(TRAILING_MARKUP_RE);
    out = m ? out.slice(0, m.index) + rest + m[0] : out + rest;
  }
  return out;
}

// Clause punctuation becomes one space; no space at the start or end of a line (markup that opens or
// closes the line does not count as its start or end).
export function KV_punctToSpace(text) {
  return String(text ?? '').split('\n').map((line) => {
    const head = line.match(LEADING_MARKUP_RE)?.[0] ?? '';
    const rest = line.slice(head.length);
    const tail = rest.match(TRAILING_MARKUP_RE)?.[0] ?? '';
    const body = rest.slice(0, rest.length - tail.length);
    // A run between two words becomes a space; next to a quote or a bracket it just goes.
    const spaced = body.replace(CLAUSE_RUN_RE, (run, at, all) => {
      const before = all.slice(0, at).slice(-1);
      const after = all.slice(at + run.length).slice(0, 1);
      return before && after && !KV_isPunctOnly(before) && !KV_isPunctOnly(after) ? ' ' : '';
    });
    return head + spaced.replace(/^[ \t\u3000]+|[ \t\u3000]+$/g, '') + tail;
  }).join('\n');
}

// Display lines never end on an opening quote or a dash (it moves to the next line), never begin with a
// closing mark (it moves to the previous line) and never hold punctuation only (such a line joins its
// neighbour: openers the next line, anything else the previous).
export function KV_fixDisplayLines(text) {
  const lines = String(text ?? '').split('\n');
  if (lines.length < 2) return lines[0];
  for (let i = 1; i < lines.length; i++) {
    const m = lines[i].match(LINE_HEAD_RE);
    if (m && m[0].length < lines[i].length && lines[i - 1].trim() !== '') {
      lines[i - 1] += m[0];
      lines[i] = lines[i].slice(m[0].length);
    }
  }
  for (let i = 0; i + 1 < lines.length; i++) {
    const m = lines[i].match(LINE_TAIL_RE);
    if (m && m.index > 0) {
      lines[i] = lines[i].slice(0, m.index).replace(/[ \t\u3000]+$/, '');
      lines[i + 1] = m[0] + lines[i + 1];
    }
  }
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.trim() === '' || !KV_isPunctOnly(line)) {
      out.push(line);
    } else if (ONLY_OPENERS_RE.test(line.trim()) && i + 1 < lines.length) {
      lines[i + 1] = line.trim() + lines[i + 1];
    } else if (out.length > 0) {
      out[out.length - 1] += line.trim();
    } else if (i + 1 < lines.length) {
      lines[i + 1] = line.trim() + lines[i + 1];
    } else {
      out.push(line);
    }
  }
  return out.join('\n');
}

// The differences a policy that keeps the subtitle's punctuation lists: punctuation-only ones dropped, and
// a subtitle character matched against a script punctuation mark is an extra character, not a mark to put in.
export function KV_withoutPunct(diffs) {
  const out = [];
  for (const d of diffs) {
    if (KV_isPunctDiff(d)) continue;
    if (d.diff_type === 'replace' && KV_isPunctOnly(d.src_char) && d.src_char) {
      out.push({ ...d, diff_type: 'delete', src_char: '', hint: '' });
    } else {
      out.push(d);
    }
  }
  return out;
}

// Applies the policy to the engine's answer in place (matched results only). subs are the subtitles in
// result order. Returns the results.
export function KV_applyPunctPolicy(results, subs, policy) {
  const p = KV_punctPolicyOf(policy);
  (results || []).forEach((r, i) => {
    const sub = subs?.[i];
    if (!r || !r.matched || !sub) return;
    const diffs = Array.isArray(r.diffs) ? r.diffs : [];
    if (p === 'keep') {
      r.diffs = KV_withoutPunct(diffs);
      r.corrected_text = KV_applyDiffs(sub.text, r.diffs);
    } else if (p === 'space') {
      r.diffs = KV_withoutPunct(diffs);
      r.corrected_text = KV_punctToSpace(r.corrected_text);
    }
    r.corrected_text = KV_fixDisplayLines(r.corrected_text);
  });
  return results;
}
