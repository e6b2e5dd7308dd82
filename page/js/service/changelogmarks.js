// Highlighting of changelog items: escapes the text, then marks the selling points (pure).
import { KV_escapeHtml } from '../workflow/util.js';

// Passes in order; each works on the output of the one before.
const KV_CHANGELOG_MARKS = [
  [/全程不联网、不上传/g, 't-safe'],
  [/全程本地处理/g, 't-safe'],
  [/不上传、不联网/g, 't-safe'],
  [/完全免费/g, 't-hl'],
  [/永久有效/g, 't-hl'],
  [/一键|批量|高精度|数字签名|自动检测更新/g, 't-em'],
  // Stops before "<" so the mark never reaches into markup added by an earlier pass.
  [/检出率[^，。；、<]{0,16}/gu, 't-num'],
];

// Escaped item text with the emphasis spans added.
export function KV_markChangelogItem(text) {
  let out = KV_escapeHtml(text == null ? '' : String(text));
  for (const [re, cls] of KV_CHANGELOG_MARKS) {
    out = out.replace(re, (m) => `<span class="${cls}">${m}</span>`);
  }
  return out;
}
