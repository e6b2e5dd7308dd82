// Build settings of the page (support mailbox, the maker's site), read from the generated config.js.
const KV_DEFAULT_SETTINGS = Object.freeze({
  supportMail: 'support@lintora.invalid',
  siteBase: 'https://www.lintora.invalid',
});

let loaded = null;

// Resolves with { supportMail, siteBase, version }; the placeholders (and no version) when the build
// supplied no config.js.
export function KV_settings() {
  if (!loaded) {
    loaded = import('./config.js')
      .then((m) => ({ ...KV_DEFAULT_SETTINGS, ...(m.KV_CONFIG || {}) }))
      .catch(() => KV_DEFAULT_SETTINGS);
  }
  return loaded;
}
