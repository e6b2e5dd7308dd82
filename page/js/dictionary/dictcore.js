// Word dictionary rules without storage or page: parsing, trimming, learning, backup text, restore filtering.

export const KV_WORD_KEY = 'kv-word-dict';
export const KV_DICT_MAX = 500;

// The stored text as a dictionary list; missing or unreadable text gives an empty list.
export function KV_parseDict(text) {
  if (text == null) return [];
  try {
    const v = JSON.parse(text);
    return Array.isArray(v) ? v : [];
  } catch {
    return [];
  }
}

// The text to store: the first 500 entries.
export function KV_dictText(dict) {
  return JSON.stringify(dict.slice(0, KV_DICT_MAX));
}

// The backup file's text: indented by two spaces per level.
export function KV_dictBackupText(dict) {
  return JSON.stringify(dict, null, 2);
}

// Default backup file name with the UTC date.
export function KV_dictBackupName(now = new Date()) {
  return `易错词库备份_${now.toISOString().slice(0, 10)}.json`;
}


// The one changed stretch of a line as a [wrong, right] pair, or null when there is nothing to learn.
export function KV_learnPair(before, after) {
  if (!before || !after || before === after) return null;
  let j = 0;
  const max = Math.min(before.length, after.length);
  while (j < max && before.charCodeAt(j) === after.charCodeAt(j)) j++;
  let eb = before.length;
  let ea = after.length;
  while (eb > j && ea > j && before.charCodeAt(eb - 1) === after.charCodeAt(ea - 1)) {
    eb--;
    ea--;
  }
  const wrong = before.slice(j, eb);
  const right = after.slice(j, ea);
  if (!wrong || !right || wrong === right) return null;
  if (wrong.length > 4 || right.length > 4) return null;
  return [wrong, right];
}

// Pairs learnt from the applied results, each pair once, in result order.
export function KV_learnPairs(results, subs, applied) {
  const pairs = [];
  const seen = new Set();
  results.forEach((r, i) => {
    const sub = subs[i];
    if (!sub || !applied.has(i)) return;
    const pair = KV_learnPair(String(sub.text ?? ''), String(r.corrected_text ?? ''));
    if (!pair) return;
    const key = JSON.stringify(pair);
    if (seen.has(key)) return;
    seen.add(key);
    pairs.push(pair);
  });
  return pairs;
}

// The dictionary with the learnt pairs put in front, skipping pairs it already holds.
export function KV_mergeLearned(dict, pairs) {
  const out = dict.slice();
  for (const [w, r] of pairs) {
    if (!out.some((e) => Array.isArray(e) && e[0] === w && e[1] === r)) out.unshift([w, r]);
  }
  return out;
}

// The entries of a restored file worth keeping: pairs of two non-empty texts. Throws when it is not a list.
export function KV_filterRestore(value) {
  if (!Array.isArray(value)) throw new Error('备份文件格式不正确');
  return value.filter((e) => Array.isArray(e) && e.length === 2 &&
    typeof e[0] === 'string' && typeof e[1] === 'string' && e[0] !== '' && e[1] !== '');
}
