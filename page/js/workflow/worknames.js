// What the window says it works on, and whether a subtitle file and a script belong together (pure).

const APP_TITLE = '砚川·校对字幕';

// Below this share of lines located (or of the subtitles' text the script could cover) the pair is
// taken for a wrong one.
export const KV_PAIR_MIN_SHARE = 1 / 3;

// The current subtitle file with its place in a batch of several ("ep02.srt（2/5）"), '' when none.
function subtitleLabel(st) {
  const name = st.subName || '';
  if (!name) return '';
  const n = Array.isArray(st.batch) ? st.batch.length : 0;
  // A history record loaded over a batch is not one of its files: no position then.
  const inBatch = n > 1 && st.batch[st.cur] && (st.subs === undefined || st.batch[st.cur].subs === st.subs);
  return inBatch ? `${name}（${st.cur + 1}/${n}）` : name;
}

// { subtitle, script } as the window names them; either is '' when not loaded.
export function KV_workNames(st) {
  return { subtitle: subtitleLabel(st), script: st.source ? (st.sourceName || '未命名原文') : '' };
}

// The window title: "ep02.srt（2/5） · ep02.docx — 砚川·校对字幕", the program's name alone with nothing loaded.
export function KV_workTitle(st) {
  const { subtitle, script } = KV_workNames(st);
  const parts = [subtitle, script].filter(Boolean);
  return parts.length ? `${parts.join(' · ')} — ${APP_TITLE}` : APP_TITLE;
}

function plainChars(text) {
  return String(text ?? '').replace(/[\s\p{P}\p{S}]/gu, '');
}

// Two-character pieces of the text's letters and digits (the unit both texts are compared in).
function pairsOf(text) {
  const chars = [...plainChars(text).toLowerCase()];
  const out = new Set();
  for (let k = 0; k + 1 < chars.length; k++) out.add(chars[k] + chars[k + 1]);
  return out;
}

// The share (0…1) of the subtitles' two-character pieces the script holds; null when the subtitles
// have too little text to judge.
export function KV_scriptShare(subs, source) {
  const subPairs = pairsOf((subs || []).map((s) => s?.text ?? '').join('\n'));
  if (subPairs.size < 12) return null;
  const srcPairs = pairsOf(source);
  let found = 0;
  for (const p of subPairs) if (srcPairs.has(p)) found++;
  return found / subPairs.size;
}

// Step 2's line when a newly imported subtitle file does not belong to the loaded script, else ''.
export function KV_scriptFitNotice(subName, sourceName, share) {
  if (share === null || share >= KV_PAIR_MIN_SHARE) return '';
  return `新导入的字幕 ${subName || '未命名字幕'} 与已载入的原文 ${sourceName || '未命名原文'} 几乎对不上` +
    `（仅 ${Math.round(share * 100)}% 的字词相同）：请导入这份字幕的原文`;
}

// The notice at the end of a check when the subtitles and the script do not look like a pair, else ''.
// results: the check's rows (matched marks a located line); the two texts' lengths in characters.
export function KV_pairNotice(results, subChars, sourceChars) {
  const total = Array.isArray(results) ? results.length : 0;
  if (total === 0) return '';
  const found = results.filter((r) => r && r.matched).length;
  if (found < total * KV_PAIR_MIN_SHARE) {
    return `只有 ${found}/${total} 行在原文中找到：原文可能不是这份字幕的稿子`;
  }
  if (subChars > 0 && sourceChars < subChars * KV_PAIR_MIN_SHARE) {
    return `原文只有 ${sourceChars} 字，不到字幕 ${subChars} 字的三分之一：原文可能不完整，或不是这份字幕的稿子`;
  }
  return '';
}

// The characters of a text that count for the comparison above (letters and digits).
export function KV_textChars(text) {
  return [...plainChars(text)].length;
}

// The notice for a checked file: its results, its subtitles and the script.
export function KV_pairNoticeOf(results, subs, source) {
  return KV_pairNotice(results, KV_textChars((subs || []).map((s) => s?.text ?? '').join('')), KV_textChars(source));
}
