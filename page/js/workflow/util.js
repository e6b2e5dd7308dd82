// Small pure helpers shared by the page: escaping, time and file-name formatting. No DOM, no bridge.

const KV_HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// The text form of s, safe to place inside markup and attribute values.
export function KV_escapeHtml(s) {
  return String(s ?? '').replace(/[&<>"']/g, (c) => KV_HTML_ESCAPES[c]);
}

function pad(n, width) {
  return String(n).padStart(width, '0');
}

// Milliseconds as HH:MM:SS,mmm; hours grow beyond two digits when needed.
export function KV_fmtTime(ms) {
  const t = Math.max(0, Math.floor(Number(ms) || 0));
  const h = Math.floor(t / 3600000);
  const m = Math.floor((t % 3600000) / 60000);
  const s = Math.floor((t % 60000) / 1000);
  return `${pad(h, 2)}:${pad(m, 2)}:${pad(s, 2)},${pad(t % 1000, 3)}`;
}

// A name as shown: the window hands over a byte of a name that is not UTF-8 (a GBK name from a
// Windows archive) as one character of U+10FE80..U+10FEFF, shown here as "\xHH". The path itself is
// passed back to the window unchanged, so the file is opened by its real bytes.
export function KV_shownName(name) {
  return String(name ?? '').replace(/[\u{10FE80}-\u{10FEFF}]/gu,
    (c) => `\\x${(c.codePointAt(0) - 0x10FE00).toString(16).toUpperCase()}`);
}

// The file name of a path written with slashes or backslashes, as shown; empty for an empty path.
export function KV_baseName(path) {
  if (!path) return '';
  const p = String(path).replace(/\\/g, '/');
  return KV_shownName(p.slice(p.lastIndexOf('/') + 1));
}

// A file name without its final extension ("a.b.srt" -> "a.b", ".srt" -> "").
export function KV_stripExt(name) {
  return String(name ?? '').replace(/\.[^.]+$/, '');
}

// Local date and time as YYYY-MM-DD HH:MM:SS.
export function KV_nowStr(date = new Date()) {
  const d = date;
  return `${d.getFullYear()}-${pad(d.getMonth() + 1, 2)}-${pad(d.getDate(), 2)} ` +
    `${pad(d.getHours(), 2)}:${pad(d.getMinutes(), 2)}:${pad(d.getSeconds(), 2)}`;
}

// The dialog filters of a drop zone: first every accepted kind together under the zone's name
// ("字幕文件 (*.srt *.ass)"), so no file of the zone is hidden at first; then one per extension (".srt"),
// named by the extension in capitals with its dot; last all files.
export function KV_dropFilters(accept, name = '支持的文件') {
  const exts = accept.map((ext) => ext.replace(/^\./, ''));
  const each = accept.map((ext) => ({ name: ext.toUpperCase(), extensions: [ext.replace(/^\./, '')] }));
  if (exts.length === 0) return [];
  return [{ name: `${name} (${exts.map((e) => `*.${e}`).join(' ')})`, extensions: exts }, ...each,
    { name: '所有文件', extensions: ['*'] }];
}

// Bidirectional embedding, override and isolate controls (U+202A–U+202E, U+2066–U+2069) become
// U+FFFD, so a text cannot reorder what is shown around it.
export function KV_neutralizeBidi(s) {
  return String(s ?? '').replace(/[\u202A-\u202E\u2066-\u2069]/g, '\uFFFD');
}
