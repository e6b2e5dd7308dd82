// Default file names and dialog filters of the exports (pure: no DOM, no bridge).
import { KV_baseName, KV_stripExt } from '../workflow/util.js';

// File extension of the corrected subtitles for a parser format label; both TXT kinds become srt.
export function KV_exportExt(format) {
  if (format === 'ASS') return 'ass';
  if (format === 'SSA') return 'ssa';
  if (format === 'VTT') return 'vtt';
  return 'srt';
}

// Base name of the subtitle and CSV exports: the file of subPath, else subName, else "字幕".
export function KV_subBase(subPath, subName) {
  return KV_stripExt(KV_baseName(subPath) || subName || '字幕');
}

// Base name of the HTML and Word reports: subName, else the file of subPath, else "字幕".
export function KV_reportBase(subName, subPath) {
  return KV_stripExt(subName || KV_baseName(subPath) || '') || '字幕';
}

// Base name of one file of a batch export.
export function KV_itemBase(name) {
  return KV_stripExt(name || '') || '字幕';
}

// Save-dialog options for the corrected subtitles of one file.
export function KV_subtitleSaveOpts(base, format) {
  const ext = KV_exportExt(format);
  return { defaultPath: `${base}_已校对.${ext}`, filters: [{ name: '字幕文件', extensions: [ext] }] };
}

// Save-dialog options of the three reports, keyed by kind ("csv", "html", "docx").
export function KV_reportSaveOpts(kind, base) {
  if (kind === 'csv') {
    return { defaultPath: `${base}_校对报告.csv`, filters: [{ name: 'CSV 表格', extensions: ['csv'] }] };
  }
  if (kind === 'html') {
    return { defaultPath: `${base}_专业校对报告.html`, filters: [{ name: 'HTML 报告', extensions: ['html'] }] };
  }
  return { defaultPath: `${base}_校对报告.docx`, filters: [{ name: 'Word 文档', extensions: ['docx'] }] };
}
