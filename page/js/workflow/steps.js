// Showing one step of the four-step workflow (import subtitles, import source, review, export), and the
// names of the files being worked on, in the window title and above every step.
import { state } from './state.js';
import { KV_workNames, KV_workTitle } from './worknames.js';
import { KV_escapeHtml } from './util.js';

const $ = (id) => document.getElementById(id);

// Shows the current subtitle file (and its place in the batch) and the script, and sets the title.
export function KV_renderNames() {
  const { subtitle, script } = KV_workNames(state);
  const el = $('work-names');
  if (el) {
    const parts = [];
    if (subtitle) parts.push(`字幕：<b>${KV_escapeHtml(subtitle)}</b>`);
    if (script) parts.push(`原文：<b>${KV_escapeHtml(script)}</b>`);
    el.innerHTML = parts.join('　·　');
    el.title = [subtitle && `字幕：${subtitle}`, script && `原文：${script}`].filter(Boolean).join('\n');
    el.hidden = parts.length === 0;
  }
  document.title = KV_workTitle(state);
}

// Shows a notice that belongs to step `step` (the current one unless given); leaving the step hides it.
export function KV_stepNotice(id, text, step = state.step) {
  const el = $(id);
  if (!el) return;
  el.textContent = text;
  el.dataset.step = String(step);
  el.hidden = !text;
}

// Shows step n: one panel, the step markers and the connecting lines; the main area scrolls to its top.
// Notices of other steps and the export step's message go; the names are shown again.
export function KV_goStep(n) {
  state.step = n;
  for (let k = 1; k <= 4; k++) {
    const panel = $(`panel-${k}`);
    if (!panel) continue;
    panel.hidden = k !== n;
    panel.classList.toggle('active', k === n);
  }
  document.querySelectorAll('#steps .step').forEach((el) => {
    const k = Number(el.dataset.step);
    el.classList.toggle('active', k === n);
    el.classList.toggle('done', k < n);
  });
  document.querySelectorAll('#steps .step-line').forEach((el) => {
    el.classList.toggle('done', Number(el.dataset.line) < n);
  });
  document.querySelectorAll('[data-step]:not(.step)').forEach((el) => {
    if (el.dataset.step !== String(n)) el.hidden = true;
  });
  if (n !== 4) {
    const result = $('export-result');
    if (result) result.hidden = true;
  }
  KV_renderNames();
  const main = $('main');
  if (main) main.scrollTop = 0;
}
