// Files handed to the window by the desktop ("Open with", the program's arguments, a second
// launch): subtitles and scanned folders become the batch of step 1, a script the source of step 2.
import { KV_invoke, KV_onWindowDrop } from './bridge.js';
import { KV_goStep } from '../workflow/steps.js';
import { KV_loadSubtitleBatch, KV_loadSource } from '../workflow/workflow.js';
import { KV_confirmReplace } from '../workflow/replace.js';
import { KV_errorLines } from './errors.js';
import { KV_tell } from '../workflow/ask.js';

// Imports one set of opened files: {subtitles, folders, source}. Folders are scanned as the folder
// import does; every subtitle import replaces the batch. Shows step 2 when a script came, else step 1.
// Unexported work is asked about first, as closing the window does; kept to continue, nothing is opened.
export async function KV_openFiles({ subtitles = [], folders = [], source = null } = {}) {
  if (subtitles.length === 0 && folders.length === 0 && !source) return;
  if (!(await KV_confirmReplace())) return;
  const paths = [...subtitles];
  let scanFailed = false;
  for (const folder of folders) {
    try {
      const found = await KV_invoke('kv_scan_folder', { folder });
      if (Array.isArray(found)) paths.push(...found);
    } catch (err) {
      scanFailed = true;
      KV_tell(`扫描文件夹失败：${KV_errorLines(err, folder)}`);
    }
  }
  const unique = [...new Set(paths)];
  if (unique.length > 0) {
    const n = await KV_loadSubtitleBatch(unique);
    if (n > 0 && !source) KV_goStep(1);
  } else if (folders.length > 0 && !scanFailed) {
    KV_tell('该文件夹中没有找到字幕文件（支持 srt / ass / ssa / vtt / txt）');
  }
  if (source) {
    KV_goStep(2);
    await KV_loadSource(source);
  }
}

// Listens for opened files on the window drag-and-drop channel (events of type "open"); sets of
// files are imported one after another, in the order they came.
export function KV_bindOpenedFiles() {
  let queue = Promise.resolve();
  return KV_onWindowDrop((ev) => {
    const payload = ev?.payload ?? ev;
    if (payload?.type !== 'open') return;
    const files = {
      subtitles: Array.isArray(payload.subtitles) ? payload.subtitles : [],
      folders: Array.isArray(payload.folders) ? payload.folders : [],
      source: typeof payload.source === 'string' && payload.source !== '' ? payload.source : null,
    };
    queue = queue.then(() => KV_openFiles(files)).catch((err) => console.error(err));
  });
}
