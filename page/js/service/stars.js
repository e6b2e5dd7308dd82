// Star rows and averages of the public reviews (pure).

// Five stars: n filled ("★") then the rest empty ("☆"); n is clamped to 0..5.
export function KV_starRow(n) {
  const k = Math.max(0, Math.min(5, Math.round(Number(n) || 0)));
  return '★'.repeat(k) + '☆'.repeat(5 - k);
}

// The average written with one decimal place and its star row (rounded to the nearest whole star).
export function KV_avgView(avg) {
  const v = Number(avg) || 0;
  return { text: v.toFixed(1), stars: KV_starRow(v) };
}
