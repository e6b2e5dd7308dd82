// Identical proposals decided once: the ticks of a group's rows (the groups themselves come from the
// review library, kv_review_lists).

// 'all', 'none' or 'some' of a group's rows ticked.
export function KV_groupTicks(group, results, applied) {
  let on = 0;
  for (const k of group.rows) if (applied.has(k)) on++;
  return on === 0 ? 'none' : on === group.rows.length ? 'all' : 'some';
}

// Ticks (on) or unticks every row of a group.
export function KV_setGroup(group, results, applied, on) {
  for (const k of group.rows) {
    if (on) applied.add(k);
    else applied.delete(k);
  }
}
