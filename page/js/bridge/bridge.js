// The one module that knows the native side: the shell's script object and its facilities.
import { KV_toError } from './errors.js';

// The shell's script interface, or null while it is not there.
export function KV_getShell() {
  const shell = globalThis.__KV_SHELL__;
  return shell && typeof shell.invoke === 'function' ? shell : null;
}

// Resolves once the shell interface exists: up to 100 checks, 50 ms apart.
export async function KV_shellReady(checks = 100, intervalMs = 50) {
  for (let i = 0; i < checks; i++) {
    const shell = KV_getShell();
    if (shell) return shell;
    if (i < checks - 1) await new Promise((r) => setTimeout(r, intervalMs));
  }
  throw new Error('未找到桌面程序接口（__KV_SHELL__）');
}

function shellOrThrow() {
  const shell = KV_getShell();
  if (!shell) throw new Error('未找到桌面程序接口（__KV_SHELL__）');
  return shell;
}

// The shell answers a failure with its message text; the page gets a KV_CommandError carrying it.
function settle(call) {
  let answer;
  try {
    answer = call();
  } catch (err) {
    return Promise.reject(KV_toError(err));
  }
  return Promise.resolve(answer).catch((err) => { throw KV_toError(err); });
}

// Calls a native command; resolves with its JSON result, rejects with a KV_CommandError holding its message.
export function KV_invoke(name, args = {}) {
  const shell = shellOrThrow();
  return settle(() => shell.invoke(name, args));
}

// The same with the arguments given as their JSON text (built by the caller, for instance in slices).
export function KV_invokeText(name, argsText) {
  const shell = shellOrThrow();
  if (typeof shell.invokeText !== 'function') return settle(() => shell.invoke(name, JSON.parse(argsText)));
  return settle(() => shell.invokeText(name, argsText));
}

// The same with that text given as its pieces in order (KV_jsonPartsInSlices): a long text is posted
// in parts without ever being joined whole on the page's thread.
export function KV_invokeParts(name, parts) {
  const shell = shellOrThrow();
  if (typeof shell.invokeParts !== 'function') return KV_invokeText(name, parts.join(''));
  return settle(() => shell.invokeParts(name, parts));
}

// Subscribes to a native event; resolves with the unsubscribe function.
export function KV_listen(event, handler) {
  const shell = shellOrThrow();
  return settle(() => shell.listen(event, handler));
}

// Native open dialog: a path, a list of paths (multiple) or null.
export function KV_dialogOpen(opts) {
  const shell = shellOrThrow();
  return settle(() => shell.dialog.open(opts));
}

// Native save dialog: a path or null.
export function KV_dialogSave(opts) {
  const shell = shellOrThrow();
  return settle(() => shell.dialog.save(opts));
}

// Window drag-and-drop events, when the shell offers them; returns whether a handler was registered.
export function KV_onWindowDrop(handler) {
  const shell = KV_getShell();
  if (!shell || typeof shell.onDragDropEvent !== 'function') return false;
  shell.onDragDropEvent(handler);
  return true;
}
