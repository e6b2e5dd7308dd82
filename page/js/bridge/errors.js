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

// The native side's message, or the fallback for failures of the page itself (no shell, a bad answer).
export function KV_commandText(err, fallback) {
  return err instanceof KV_CommandError ? err.message : fallback;
}
