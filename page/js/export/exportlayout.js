// Keeping the imported file's layout on export (pure: no DOM; the bridge call and the encoding
// question are passed in): the tick's stored value, the "SRT · GBK · CRLF" label, and the order
// of calls with its fallbacks.

// Local-storage key of the tick "保留原文件格式（样式、编码、换行）"; on unless stored as "0".
export const KV_KEEP_LAYOUT_KEY = 'kv-keep-layout';

export function KV_keepLayoutFrom(stored) {
  return stored !== '0';
}

export function KV_keepLayoutValue(on) {
  return on ? '1' : '0';
}

// Message prefixes of kv_export_subtitle the page tells apart.
export const KV_ORIGINAL_CHANGED = '原文件已变化：';
export const KV_CANNOT_KEEP = '无法保留原格式：';
export const KV_CONFIRM_ENCODING = '需要确认编码：';
// The imported file's text was edited on disk after import: writing it back would undo that edit.
export const KV_TEXT_EDITED = '条字幕的文字在导入后被修改';

const LINE_ENDS = { LF: 'LF', CRLF: 'CRLF', mixed: '混合换行' };

function shortEncoding(label) {
  if (label === 'GBK/GB18030' || label === 'GBK (含无法识别字符)') return 'GBK';
  return label || 'UTF-8';
}

// The format the standard writer produces for an imported format label.
function writerFormat(format) {
  return format === 'ASS' || format === 'SSA' || format === 'VTT' ? format : 'SRT';
}

// What the export will write: the imported file's format, encoding and line ends when its layout
// is kept and known, else the standard writer's (its format, UTF-8, LF).
export function KV_layoutLabel(layout, keep, format) {
  if (keep && layout) {
    const parts = [layout.format || format, shortEncoding(layout.encoding)];
    if (LINE_ENDS[layout.line_end]) parts.push(LINE_ENDS[layout.line_end]);
    return parts.join(' · ');
  }
  return `${writerFormat(format)} · UTF-8 · LF`;
}

// Save-dialog options when the layout is kept: a text file stays a text file (.txt); otherwise the
// options of the standard writer's format as given.
export function KV_keptSaveOpts(opts, format, keep) {
  if (!keep || !String(format).startsWith('TXT')) return opts;
  const defaultPath = opts.defaultPath.replace(/\.[^.]*$/, '.txt');
  return { defaultPath, filters: [{ name: '字幕文件', extensions: ['txt'] }] };
}

function messageOf(err) {
  if (typeof err === 'string') return err;
  return err && typeof err.message === 'string' ? err.message : String(err);
}

// Exports one file. invoke(name, args) is the bridge; importedTexts are the texts as imported (the
// native side refuses to write into a file whose texts changed since); chooseEncoding(message)
// answers "UTF-8", "GB18030" or null (cancel) when a corrected text needs four-byte GB18030
// sequences; chooseOnEdited(message) answers "reimport", "standard" or null (cancel) when the file's
// text was edited after import.
// Resolves with { written: bool, kept: bool, note, reimport? }: kept tells whether the imported
// file's layout was kept; note is the one-line reason when it was not although asked for;
// reimport asks the caller to import the file again. Other failures reject.
export async function KV_exportKeepingLayout(invoke, { subtitles, path, format, originalPath, keep, importedTexts },
  chooseEncoding, chooseOnEdited) {
  const standard = { subtitles, path, format };
  if (!keep || !originalPath) {
    await invoke('kv_export_subtitle', standard);
    return { written: true, kept: false, note: '' };
  }
  let args = { ...standard, original_path: originalPath };
  if (Array.isArray(importedTexts)) args.imported_texts = importedTexts;
  for (;;) {
    try {
      await invoke('kv_export_subtitle', args);
      return { written: true, kept: true, note: '' };
    } catch (err) {
      const msg = messageOf(err);
      if (msg.startsWith(KV_CONFIRM_ENCODING) && !args.target_encoding) {
        const choice = await chooseEncoding(msg);
        if (choice !== 'UTF-8' && choice !== 'GB18030') return { written: false, kept: false, note: '' };
        args = { ...args, target_encoding: choice };
        continue;
      }
      if (msg.startsWith(KV_ORIGINAL_CHANGED) && msg.includes(KV_TEXT_EDITED) && chooseOnEdited) {
        const choice = await chooseOnEdited(msg);
        if (choice === 'reimport') return { written: false, kept: false, note: msg, reimport: true };
        if (choice !== 'standard') return { written: false, kept: false, note: '' };
        await invoke('kv_export_subtitle', standard);
        return { written: true, kept: false, note: msg };
      }
      if (msg.startsWith(KV_ORIGINAL_CHANGED) || msg.startsWith(KV_CANNOT_KEEP)) {
        await invoke('kv_export_subtitle', standard);
        return { written: true, kept: false, note: msg };
      }
      throw err;
    }
  }
}

// The result line after a successful export of one file.
export function KV_exportDoneText(path, outcome) {
  const done = `已导出修正后字幕：${path}`;
  return outcome.note ? `${done}（${outcome.note}，已改用标准格式）` : done;
}
