// Rules of the review list that need no page: default applied set, confidence chips, bulk and quick operations.

import { KV_HIGH_CONFIDENCE, KV_MID_CONFIDENCE, KV_hasDiff, KV_isDefaultApplied } from './results.js';

// Unicode White_Space (U+FEFF is not white space).
const KV_WS_CLASS = '\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000';
// The 39 marks removed by the quick operation "去除所有标点".
const KV_QUICK_PUNCT = '，。！？；：、（）【】《》〈〉“”‘’…—·～,.;:!?()[]{}<>"\'';

const QUICK_PUNCT_SET = new Set(KV_QUICK_PUNCT);
const TRIM_WS_RE = new RegExp('^[' + KV_WS_CLASS + ']+|[' + KV_WS_CLASS + ']+$', 'g');

// The confidence chip of a result: class and label.
export function KV_chipOf(r) {
  if (!r.matched) return { cls: 'none', text: '未匹配' };
  if (r.confidence >= KV_HIGH_CONFIDENCE) return { cls: 'hi', text: '高置信' };
  if (r.confidence >= KV_MID_CONFIDENCE) return { cls: 'mid', text: '中置信' };
  return { cls: 'low', text: '低置信' };
}

// Bulk actions on the applied set: 'all' (matched with differences), 'high' (default rule, adds), 'none'.
export function KV_bulkApply(kind, results, applied) {
  if (kind === 'none') {
    applied.clear();
    return;
  }
  results.forEach((r, k) => {
    if (kind === 'all' ? r.matched && KV_hasDiff(r) : KV_isDefaultApplied(r)) applied.add(k);
  });
}

function trimWs(s) {
  return s.replace(TRIM_WS_RE, '');
}

// The text after one quick operation ('punct', 'space', 'half', 'reset'); orig is the run's own text.
export function KV_quickText(op, text, orig) {
  switch (op) {
    case 'punct': {
      let out = '';
      for (const ch of text) if (!QUICK_PUNCT_SET.has(ch)) out += ch;
      return trimWs(out.replace(/ {2,}/g, ' '));
    }
    case 'space': {
      const s = text.replace(/[ \t\u3000]+/g, ' ').replace(/ *\n */g, '\n');
      return trimWs(s.split('\n').map((l) => l.replace(/^ +| +$/g, '')).join('\n'));
    }
    case 'half':
      return text.replace(/[\uFF21-\uFF3A\uFF41-\uFF5A\uFF10-\uFF19]/g,
        (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0)).replace(/\u3000/g, ' ');
    case 'reset':
      return typeof orig === 'string' ? orig : text;
    default:
      return text;
  }
}

// Runs a quick operation over every matched result; updates texts and the applied set, returns the message.
// positions[i] is the list position of results[i] when results is part of the list (the filtered rows).
export function KV_runQuickOp(op, results, applied, positions = null) {
  let changed = 0;
  results.forEach((r, i) => {
    if (!r.matched) return;
    const k = positions ? positions[i] : i;
    const old = String(r.corrected_text ?? '');
    const next = KV_quickText(op, old, r._orig);
    if (next !== old) {
      r.corrected_text = next;
      applied.add(k);
      changed++;
    } else if (op !== 'reset') {
      applied.add(k);
    }
  });
  if (changed > 0) return `已处理 ${changed} 条字幕，并已自动勾选应用`;
  return op === 'reset' ? '没有需要还原的内容' : '已勾选应用全部已匹配条目（修正后文本未变化）';
}
