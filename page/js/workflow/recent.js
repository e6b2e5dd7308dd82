// What the file dialogs remember (pure): the last folder used and the recent subtitle/script pairs.

export const KV_LAST_FOLDER_KEY = 'kv-last-folder';
export const KV_RECENT_KEY = 'kv-recent-pairs';
export const KV_RECENT_MAX = 10;

// The folder of an absolute path ('/a/b.srt' -> '/a'), or '' when the path has none.
export function KV_dirName(path) {
  const p = String(path ?? '');
  if (!p.startsWith('/')) return '';
  const at = p.lastIndexOf('/');
  return at <= 0 ? '/' : p.slice(0, at);
}

// Save-dialog options whose suggested name stands in the folder of the file the work came from; options
// already holding a folder, or a file with no folder, are given back as they are.
export function KV_besideFile(opts, fromPath) {
  const dir = KV_dirName(fromPath);
  const name = opts?.defaultPath;
  if (!dir || typeof name !== 'string' || name === '' || name.includes('/')) return opts;
  return { ...opts, defaultPath: `${dir === '/' ? '' : dir}/${name}` };
}

// The recent pairs read from storage: [{ sub, src }] of absolute paths, at most KV_RECENT_MAX; anything
// unreadable is left out.
export function KV_parseRecent(text) {
  let list;
  try {
    list = JSON.parse(String(text ?? ''));
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  return list.filter((p) => p && typeof p.sub === 'string' && typeof p.src === 'string' && p.sub.startsWith('/') &&
    p.src.startsWith('/')).map((p) => ({ sub: p.sub, src: p.src })).slice(0, KV_RECENT_MAX);
}

// The list with pair in front (an equal pair earlier in the list moves up, it is not doubled).
export function KV_recentPush(list, pair) {
  const rest = list.filter((p) => p.sub !== pair.sub || p.src !== pair.src);
  return [{ sub: pair.sub, src: pair.src }, ...rest].slice(0, KV_RECENT_MAX);
}
