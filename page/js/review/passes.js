// The page's own correction passes run after every alignment: high-precision re-search and the word pass.

import { KV_homoFold } from './homophones.js';
import { KV_sliceRanges } from '../bridge/slices.js';

// Unicode White_Space (U+FEFF is not white space).
export const KV_WS_CLASS = '\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000';

// The 39 marks removed by the quick operation "去除所有标点".
export const KV_QUICK_PUNCT = '，。！？；：、（）【】《》〈〉“”‘’…—·～,.;:!?()[]{}<>"\'';

// One character of white space or of the quick-operation punctuation.
export const KV_SPACE_OR_PUNCT_RE = new RegExp(
  '^[' + KV_WS_CLASS + KV_QUICK_PUNCT.replace(/[\\\]\[^-]/g, '\\$&') + ']$', 'u');

// Note and confidence of a line the high-precision pass found.
export const KV_HIGH_PRECISION_NOTE = '高精度模式补充匹配（同音 / 格式归一化后命中原文）';
export const KV_HIGH_PRECISION_CONFIDENCE = 0.75;

// Rule presets of the word pass: wrong word → right word, in table order.
export const KV_PRESETS = Object.freeze({
  '通用': [],
  '科技': [['云计蒜', '云计算'], ['算发', '算法'], ['人工智恼', '人工智能'], ['深度学洗', '深度学习'],
    ['硅骨', '硅谷'], ['神经络网', '神经网络'], ['大数剧', '大数据'], ['数据怀', '数据化']],
  '法律': [['胜素', '诉讼'], ['法贵', '法规'], ['宪发', '宪法'], ['判决树', '判决书'], ['证据练', '证据链'],
    ['辩护状师', '辩护律师'], ['合同高', '合同稿']],
  '医疗': [['患折', '患者'], ['疾并', '疾病'], ['诊端', '诊断'], ['手束', '手术'], ['复药', '服药'],
    ['医升', '医生'], ['药方子', '药方']],
});

// Homophones folded to their group's representative, white space and punctuation dropped.
export function KV_normText(text) {
  let out = '';
  for (const ch of String(text ?? '')) {
    const folded = KV_homoFold(ch);
    if (!KV_SPACE_OR_PUNCT_RE.test(folded)) out += folded;
  }
  return out;
}

// UTF-8 byte count of the text before UTF-16 position pos.
export function KV_byteOffsetOf(text, pos) {
  let bytes = 0;
  let i = 0;
  while (i < pos && i < text.length) {
    const cp = text.codePointAt(i);
    if (cp < 0x80) bytes += 1;
    else if (cp < 0x800) bytes += 2;
    else if (cp < 0x10000) bytes += 3;
    else bytes += 4;
    i += cp > 0xffff ? 2 : 1;
  }
  return bytes;
}

// Re-search unmatched subtitles in the normalised source; changes results in place, returns how many matched.
export function KV_highPrecisionPass(results, subs, source) {
  if (!source) return 0;
  const normSrc = KV_normText(source);
  if (!normSrc) return 0;
  return highPrecisionRows(results, subs, normSrc, 0, results.length);
}

// The same a slice at a time (see slices.js): the source is normalised in pieces, the rows in ranges.
export async function KV_highPrecisionPassSliced(results, subs, source, slicer) {
  if (!source) return 0;
  const normSrc = await KV_normTextSliced(source, slicer);
  if (!normSrc) return 0;
  let changed = 0;
  await KV_sliceRanges(results.length, (from, to) => { changed += highPrecisionRows(results, subs, normSrc, from, to); }, slicer);
  return changed;
}

// The text normalised as KV_normText does it, a piece at a time (a piece never splits a surrogate pair).
export async function KV_normTextSliced(text, slicer, piece = 8192) {
  const s = String(text ?? '');
  const out = [];
  for (let at = 0; at < s.length;) {
    let end = Math.min(s.length, at + piece);
    const last = s.charCodeAt(end - 1);
    if (end < s.length && last >= 0xd800 && last <= 0xdbff) end++;
    out.push(KV_normText(s.slice(at, end)));
    at = end;
    if (at < s.length) await slicer.maybePause();
  }
  return out.join('');
}

function highPrecisionRows(results, subs, normSrc, from, to) {
  let changed = 0;
  for (let i = from; i < to; i++) {
    if (!(i in results)) continue;
    const r = results[i];
    const sub = subs[i];
    if (r.matched || !sub) continue;
    const normSub = KV_normText(sub.text);
    if (!normSub || normSrc.indexOf(normSub) < 0) continue;
    r.matched = true;
    r.confidence = KV_HIGH_PRECISION_CONFIDENCE;
    r.source_text = normSub;
    r.corrected_text = normSub;
    r.diffs = [];
    r.note = KV_HIGH_PRECISION_NOTE;
    changed++;
  }
  return changed;
}

// The word pairs of a preset (unknown names count as "通用") followed by the dictionary, each with its tag.
export function KV_wordPairs(preset, dict) {
  const pairs = [];
  for (const [w, r] of KV_PRESETS[preset] || []) pairs.push({ wrong: w, right: r, tag: '预设' });
  for (const e of dict || []) {
    if (Array.isArray(e)) pairs.push({ wrong: e[0], right: e[1], tag: '自定义' });
  }
  return pairs;
}

function usablePairs(preset, dict) {
  return KV_wordPairs(preset, dict).filter(
    (p) => typeof p.wrong === 'string' && typeof p.right === 'string' && p.wrong && p.right);
}

// Known wrong words in matched subtitles corrected where the source holds the right word; returns results changed.
export function KV_wordPass(results, subs, preset, dict) {
  const pairs = usablePairs(preset, dict);
  if (!pairs.length) return 0;
  return wordRows(results, subs, pairs, 0, results.length);
}

// The same a range of rows at a time (see slices.js).
export async function KV_wordPassSliced(results, subs, preset, dict, slicer) {
  const pairs = usablePairs(preset, dict);
  if (!pairs.length) return 0;
  let changed = 0;
  await KV_sliceRanges(results.length, (from, to) => { changed += wordRows(results, subs, pairs, from, to); }, slicer);
  return changed;
}

function wordRows(results, subs, pairs, from, to) {
  let changed = 0;
  for (let i = from; i < to; i++) {
    if (!(i in results)) continue;
    const r = results[i];
    const sub = subs[i];
    if (!r.matched || !sub) continue;
    const subText = String(sub.text ?? '');
    const srcText = String(r.source_text ?? '');
    let hit = false;
    for (const p of pairs) {
      const at = subText.indexOf(p.wrong);
      if (at < 0) continue;
      const srcAt = srcText.indexOf(p.right);
      if (srcAt < 0) continue;
      if (!Array.isArray(r.diffs)) r.diffs = [];
      r.diffs.push({
        diff_type: 'replace',
        sub_char: '',
        src_char: p.right,
        pos_sub: KV_byteOffsetOf(subText, at),
        pos_src: KV_byteOffsetOf(srcText, srcAt),
        hint: p.tag + '易错词',
      });
      // Plain splice: a replacement string must never be read as a pattern ("$&" and the like).
      const text = String(r.corrected_text ?? '');
      const c = text.indexOf(p.wrong);
      if (c >= 0) r.corrected_text = text.slice(0, c) + p.right + text.slice(c + p.wrong.length);
      hit = true;
    }
    if (hit) changed++;
  }
  return changed;
}
