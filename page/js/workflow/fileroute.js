// Sorting files dropped together into subtitles and the script, and the one-line notice that says where
// each went (pure).

const SCRIPT_EXTS = new Set(['docx', 'md', 'markdown']);
const SUBTITLE_EXTS = new Set(['srt', 'ass', 'ssa', 'vtt']);
// A plain text whose lines read like paragraphs is a script: lines this long on average, or one this long.
const SCRIPT_MEAN_CHARS = 30;
const SCRIPT_LONGEST_CHARS = 80;

function extOf(path) {
  const name = String(path ?? '').split(/[\\/]/).pop();
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

// 'source' or 'subtitle' when the file's name settles it, null when its content has to.
export function KV_kindByName(path) {
  const ext = extOf(path);
  if (SCRIPT_EXTS.has(ext)) return 'source';
  if (SUBTITLE_EXTS.has(ext)) return 'subtitle';
  return null;
}

// Whether a text read as subtitles is really a script: no timing lines at all and long paragraphs.
export function KV_looksLikeScript(parsed) {
  if (!parsed || !String(parsed.format || '').startsWith('TXT') || !Array.isArray(parsed.subtitles)) return false;
  if (parsed.subtitles.some((s) => s.start_ms || s.end_ms)) return false;
  const lengths = parsed.subtitles.map((s) => [...String(s.text ?? '')].length);
  if (lengths.length === 0) return false;
  const mean = lengths.reduce((a, b) => a + b, 0) / lengths.length;
  return mean >= SCRIPT_MEAN_CHARS || Math.max(...lengths) >= SCRIPT_LONGEST_CHARS;
}

// The notice after sorting: which files became subtitles, which the script, which were left out.
// Nothing to say (an empty text) when only subtitles or only one script came in.
export function KV_routeNotice({ subtitles = [], source = null, unused = [] }) {
  if ((subtitles.length === 0 || !source) && unused.length === 0) return '';
  const parts = [];
  if (subtitles.length) parts.push(`字幕：${subtitles.join('、')}`);
  if (source) parts.push(`原文：${source}`);
  if (unused.length) parts.push(`未使用：${unused.join('、')}`);
  return `已按内容分开导入 · ${parts.join('；')}`;
}
