// The window's appearance: follows the system's light or dark setting, or the one the user picked (remembered).
export const KV_THEME_KEY = 'kv-theme';

// The stored choice: 'light', 'dark', or 'auto' (follow the system) for anything else.
export function KV_themeOf(value) {
  return value === 'light' || value === 'dark' ? value : 'auto';
}

// Applies a choice: the root element carries data-theme only when the user overrides the system.
export function KV_applyTheme(choice) {
  const t = KV_themeOf(choice);
  const root = document.documentElement;
  if (t === 'auto') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', t);
  return t;
}

// Binds the appearance selector and applies the stored choice.
export function KV_bindTheme() {
  let saved = null;
  try {
    saved = localStorage.getItem(KV_THEME_KEY);
  } catch (_) {
    // No storage: follow the system.
  }
  const sel = document.getElementById('opt-theme');
  const t = KV_applyTheme(saved);
  if (!sel) return;
  sel.value = t;
  sel.addEventListener('change', () => {
    const v = KV_applyTheme(sel.value);
    try {
      localStorage.setItem(KV_THEME_KEY, v);
    } catch (_) {
      // The choice holds for this session only.
    }
  });
}
