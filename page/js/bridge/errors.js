// Errors of the page as values with one message text: the native side's failures and their display text.

// A failure reported by the native side (a command, a dialog); message is the native message text.
export class KV_CommandError extends Error {
  constructor(message) {
    super(message);
    this.name = 'KV_CommandError';
  }
}

// A rejection value of the shell as an Error: the shell rejects with the message text itself.
export function KV_toError(value) {
  if (value instanceof Error) return value;
  return new KV_CommandError(typeof value === 'string' ? value : String(value));
}

// The text shown for any error: the message of an Error, a text as it is.
export function KV_errorText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return String(err);
}

// The native side's message (a system or network failure said in Chinese, the original on a detail
// line), or the fallback for failures of the page itself (no shell, a bad answer).
export function KV_commandText(err, fallback, path = null) {
  return err instanceof KV_CommandError ? KV_errorLines(err.message, path) : fallback;
}

// Operating-system and network failures as the user reads them: the pattern of the system's own
// (English) text and what it means.
const SYSTEM_ERRORS = [
  [/No such file or directory|os error 2\b|ENOENT/i, '文件不存在'],
  [/Permission denied|Operation not permitted|os error (1|13)\b|EACCES|EPERM/i, '没有权限'],
  [/No space left on device|Disk quota exceeded|os error (28|122)\b|ENOSPC/i, '磁盘已满'],
  [/Read-only file system|os error 30\b|EROFS/i, '磁盘是只读的'],
  [/Is a directory|os error 21\b|EISDIR/i, '这是文件夹，不是文件'],
  [/File name too long|os error 36\b/i, '文件名太长'],
  [/Could(n't| not) resolve host|Could(n't| not) connect|Failed to connect|Connection refused|Network is unreachable|Timeout was reached|timed out|Connection reset/i,
    '无法连接服务器，请检查网络'],
];

function baseName(path) {
  return String(path ?? '').split(/[\\/]/).pop();
}

// A message holding an operating-system or network failure, said in Chinese with the file's name:
// { text: "读取字幕文件失败：文件不存在（a.srt）", detail: the original text }; null when the message
// holds none (it is then shown as it is).
export function KV_systemError(message, path = null) {
  const original = String(message ?? '');
  const hit = SYSTEM_ERRORS.find(([re]) => re.test(original));
  if (!hit) return null;
  // The words before the system's own text (the program's "读取字幕文件失败：") stay; when they say
  // what happened already, nothing is added but the name.
  const cut = original.search(/[A-Za-z]/);
  const lead = (cut > 0 ? original.slice(0, cut) : '').replace(/[\s(（:：]+$/, '');
  const said = lead.includes(hit[1]) ? lead : `${lead ? `${lead}：` : ''}${hit[1]}`;
  const name = baseName(path);
  return { text: `${said}${name ? `（${name}）` : ''}`, detail: original };
}

// The text shown for an error, with an operating-system or network failure said in Chinese and the
// file named, the original text kept on a detail line.
export function KV_errorLines(err, path = null) {
  const text = KV_errorText(err);
  const sys = KV_systemError(text, path);
  return sys ? `${sys.text}\n详情：${sys.detail}` : text;
}
