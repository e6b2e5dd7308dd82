// The web view's local storage for small remembered choices: a missing or refused storage reads as
// nothing stored and remembers nothing, so a choice then holds for this session only.

export function KV_stored(key) {
  try {
    return localStorage.getItem(key);
  } catch (_) {
    return null;
  }
}

export function KV_store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (_) {
    // Without storage nothing is remembered.
  }
}
