// The time the HTML report shows; the report itself is written by the review library (kv_report_html).

// Local time as the Chinese 24-hour form: 2026/8/13 09:05:07.
export function KV_reportNow(date) {
  const p2 = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}/${date.getMonth() + 1}/${date.getDate()} ` +
    `${p2(date.getHours())}:${p2(date.getMinutes())}:${p2(date.getSeconds())}`;
}
