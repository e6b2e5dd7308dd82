// Showing one step of the four-step workflow (import subtitles, import source, review, export).
import { state } from './state.js';

const $ = (id) => document.getElementById(id);

// Shows step n: one panel, the step markers and the connecting lines; the main area scrolls to its top.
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
  const main = $('main');
  if (main) main.scrollTop = 0;
}
