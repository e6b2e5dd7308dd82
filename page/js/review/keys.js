// The review list's keyboard map and row navigation (pure).
import { KV_HIGH_CONFIDENCE, KV_hasDiff } from './results.js';

// The key list shown by "?": keys and what they do, in the order shown.
export const KV_KEY_HELP = Object.freeze([
  ['↓ / J', '下一条有差异的字幕'],
  ['↑ / K', '上一条有差异的字幕'],
  ['N', '下一条需要人工确认的字幕'],
  ['Shift + N', '上一条需要人工确认的字幕'],
  ['空格', '勾选 / 取消勾选当前条'],
  ['Enter', '编辑当前条的修正后文本'],
  ['Esc', '结束编辑（保留修改）；关闭对话框或查找栏'],
  ['Ctrl + Enter', '结束编辑并转到下一条'],
  ['Ctrl + Z', '撤销'],
  ['Ctrl + Shift + Z / Ctrl + Y', '重做'],
  ['Ctrl + F', '查找'],
  ['Ctrl + P', '播放 / 停止当前条（媒体）'],
  ['Ctrl + L', '循环播放当前条'],
  ['Ctrl + D', '只播放差异处'],
  ['Ctrl + , / Ctrl + .', '减速 / 加速播放（0.5–2 倍，音调不变）'],
  ['?', '显示本快捷键列表'],
]);

// The command of a key press, or null. where says what has the focus: 'list' (the page or the list),
// 'control' (a button or a tick outside the list: Space and Enter stay theirs), 'edit' (a corrected text
// of the list), 'field' (any other text field or selector) or 'dialog' (an open dialog).
export function KV_keyCommand(ev, where) {
  const ctrl = !!(ev.ctrlKey || ev.metaKey);
  const key = String(ev.key ?? '');
  const lower = key.length === 1 ? key.toLowerCase() : key;
  if (where === 'dialog') return null;
  if (where === 'edit') {
    if (key === 'Escape' && !ctrl) return 'leave';
    if (key === 'Enter' && ctrl) return 'leave-next';
    return null;
  }
  if (where === 'field') return null;
  if (where === 'control' && (key === ' ' || key === 'Enter')) return null;
  if (ev.altKey) return null;
  if (ctrl) {
    if (lower === 'z') return ev.shiftKey ? 'redo' : 'undo';
    if (lower === 'y' && !ev.shiftKey) return 'redo';
    if (lower === 'f' && !ev.shiftKey) return 'find';
    return null;
  }
  switch (key) {
    case 'ArrowDown': case 'j': case 'J': return ev.shiftKey && key !== 'J' ? null : 'next';
    case 'ArrowUp': case 'k': case 'K': return ev.shiftKey && key !== 'K' ? null : 'prev';
    case 'n': return ev.shiftKey ? 'prev-human' : 'next-human';
    case 'N': return 'prev-human';
    case ' ': case 'Spacebar': return 'tick';
    case 'Enter': return 'edit';
    case '?': return 'help';
    case 'Escape': return 'close';
    default: return null;
  }
}

// Whether a row needs a human: not matched, middle or low confidence, or a note asking for a check
// (the results carry no placement details beyond their note).
export function KV_needsHuman(r) {
  if (!r) return false;
  if (!r.matched) return true;
  if ((Number(r.confidence) || 0) < KV_HIGH_CONFIDENCE) return true;
  return typeof r.note === 'string' && /人工|空缺|缺口/.test(r.note);
}

// Whether a row is a stop of ↓/↑: it holds at least one difference.
export function KV_isDiffRow(r) {
  return KV_hasDiff(r);
}

// The next (dir 1) or previous (dir -1) result position in order after from whose result passes test;
// from may be -1 (before the first) or absent from order (the nearest position in that direction counts).
// Returns -1 when there is none.
export function KV_stepRow(order, results, from, dir, test) {
  let j;
  const at = order.indexOf(from);
  if (at >= 0) j = at + dir;
  else if (dir > 0) {
    j = order.findIndex((k) => k > from);
    if (j < 0) return -1;
  } else {
    j = -1;
    for (let q = order.length - 1; q >= 0; q--) if (order[q] < from) { j = q; break; }
    if (j < 0) return -1;
  }
  for (; j >= 0 && j < order.length; j += dir) {
    if (test(results[order[j]])) return order[j];
  }
  return -1;
}
