// Review list figures in the real web view for long programmes (one subtitle in three misheard), for
// each row count given (default 2,000 and 10,000): alignment run, first render, scrolling, a tick's
// re-render, a quick operation, typing, the undo of a bulk action, find-next to a far row and a filter
// change. Prints figures only, with the machine's load before and after.
//
//   BUILD_DIR=build xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/review_bench.mjs [count ...]
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { launchApp, tempDir } from '../tests/e2e/lib/app.mjs';
import { KV_writeBenchProgramme } from './review_data.mjs';

process.env.LIBGL_ALWAYS_SOFTWARE ??= '1';
process.env.WEBKIT_DISABLE_DMABUF_RENDERER ??= '1';
process.env.NO_AT_BRIDGE ??= '1';

const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (counts.length === 0) counts.push(2000, 10000);
const uptime = () => execFileSync('uptime', { encoding: 'utf8' }).trim();

let s;

// Runs an async page body with the review modules at hand; returns its value.
async function page(body, args = []) {
  const r = await s.evalAsync(`Promise.all([import('./js/workflow/state.js'), import('./js/review/review.js')])
    .then(async ([{ state }, review]) => { ${body} })`, args);
  if (!r.ok) throw new Error(r.error);
  return r.value;
}

// Script time of an action plus the style and layout it causes, and the time to the next frame.
const MEASURE = `
  const frame = () => new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
  const measure = async (fn) => {
    await frame();
    const t0 = performance.now();
    fn();
    document.getElementById('list').getBoundingClientRect();
    void document.body.offsetHeight;
    const t1 = performance.now();
    await frame();
    return { layout: t1 - t0, frame: performance.now() - t0 };
  };`;

const fmt = (m) => `${m.layout.toFixed(1)} ms (to next frame ${m.frame.toFixed(1)} ms)`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function bench(count) {
const dir = tempDir('lintora-review-bench-');
const { sub, src } = KV_writeBenchProgramme(dir, count);
const app = await launchApp('review-bench');
s = app.session;
try {
  await s.setWindowRect({ width: 1400, height: 900 });
  await app.openProgramme(sub, src, { timeout: 30000 });

  const run = await page(`const t0 = performance.now(); await review.KV_runAlign();
    return { ms: performance.now() - t0, rows: document.querySelectorAll('#list .row').length,
      diff: Number(document.getElementById('st-diff').textContent),
      matched: Number(document.getElementById('st-matched').textContent) };`);
  console.log(`subtitles: ${count}, rows in the document after the run: ${run.rows}, matched: ${run.matched}, with differences: ${run.diff}`);
  console.log(`run (alignment + passes + first render + statistics): ${run.ms.toFixed(0)} ms`);

  // First render from fresh result objects (nothing cached), three times.
  const firsts = [];
  for (let k = 0; k < 3; k++) {
    firsts.push(await page(`${MEASURE}
      state.results = JSON.parse(JSON.stringify(state.results));
      document.getElementById('list').innerHTML = '';
      await frame();
      return measure(() => { review.KV_renderList(); review.KV_updateStats(); });`));
  }
  console.log(`first render of the list: median ${fmt(firsts.sort((a, b) => a.layout - b.layout)[1])}`);

  // Scrolling: 30 steps of most of a screen down, then a jump back to the top; the longest frame.
  const scroll = await page(`${MEASURE}
    const main = document.getElementById('main');
    main.scrollTop = 0;
    await frame();
    const times = [];
    for (let k = 0; k < 30; k++) {
      const t0 = performance.now();
      main.scrollTop += main.clientHeight * 0.8;
      await frame();
      times.push(performance.now() - t0);
    }
    const t0 = performance.now();
    main.scrollTop = 0;
    await frame();
    times.push(performance.now() - t0);
    times.sort((a, b) => a - b);
    return { median: times[Math.floor(times.length / 2)], max: times[times.length - 1],
      rows: document.querySelectorAll('#list .row').length };`);
  console.log(`scrolling (31 steps, each to the next painted frame): median ${scroll.median.toFixed(1)} ms, ` +
    `max ${scroll.max.toFixed(1)} ms; rows in the document: ${scroll.rows}`);

  // A tick in the middle of the list: scroll there, let the rows come in, tick a row in view.
  await page(`${MEASURE}
    const main = document.getElementById('main');
    main.scrollTop = main.scrollHeight / 2;
    for (let k = 0; k < 5; k++) await frame();
    return true;`);
  const ticks = [];
  for (let k = 0; k < 7; k++) {
    ticks.push(await page(`${MEASURE}
      const rect = document.getElementById('main').getBoundingClientRect();
      const boxes = [...document.querySelectorAll('#list input.ap:not([disabled])')].filter((b) => {
        const r = b.getBoundingClientRect();
        return r.top > rect.top && r.bottom < rect.bottom;
      });
      if (!boxes.length) throw new Error('no row in view');
      const box = boxes[arguments[0] % boxes.length];
      return measure(() => box.click());`, [k]));
  }
  const tl = ticks.map((t) => t.layout);
  const tf = ticks.map((t) => t.frame);
  console.log(`tick re-render: median ${median(tl).toFixed(1)} ms, max ${Math.max(...tl).toFixed(1)} ms ` +
    `(to next frame: median ${median(tf).toFixed(1)} ms, max ${Math.max(...tf).toFixed(1)} ms)`);

  // A quick operation over every matched row (its message box replaced for the measurement).
  const quick = await page(`${MEASURE}
    const alertOrig = window.alert; let msg = '';
    window.alert = (m) => { msg = m; };
    try { const m = await measure(() => review.KV_quickOp('punct')); m.msg = msg; return m; }
    finally { window.alert = alertOrig; }`);
  console.log(`quick operation "去除所有标点": ${fmt(quick)} — ${quick.msg}`);

  // Typing one character in a corrected text (no re-render).
  const typing = await page(`${MEASURE}
    const box = document.querySelectorAll('#list textarea.fix')[3];
    box.focus();
    return measure(() => { box.value += '字'; box.dispatchEvent(new Event('input', { bubbles: true })); });`);
  console.log(`typing one character: ${fmt(typing)}`);
  // Undo of a bulk action: everything ignored, then 全部应用, then the undo button.
  // (全部忽略 asks first when edited rows would be unticked: answered yes here.)
  const undo = await page(`${MEASURE}
    const confirmOrig = window.confirm;
    window.confirm = () => true;
    try {
      document.getElementById('btn-ignore-all').click();
      document.getElementById('btn-apply-all').click();
    } finally { window.confirm = confirmOrig; }
    const before = state.applied.size;
    const m = await measure(() => document.getElementById('btn-undo').click());
    m.note = before + ' ticks before, ' + state.applied.size + ' after';
    return m;`);
  console.log(`undo of 全部应用: ${fmt(undo)} — ${undo.note}`);

  // Find-next to a row near the end of the list (outside the rendered chunks).
  const finds = [];
  for (let k = 0; k < 5; k++) {
    finds.push(await page(`${MEASURE}
      const far = state.subs[state.subs.length - 3 - arguments[0]].text.slice(0, 7);
      document.getElementById('main').scrollTop = 0;
      await frame();
      document.getElementById('btn-find').click();
      const input = document.getElementById('find-input');
      input.value = far;
      input.dispatchEvent(new Event('input'));
      const m = await measure(() => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
      m.note = document.getElementById('find-count').textContent;
      return m;`, [k]));
  }
  const fl = finds.map((t) => t.layout);
  console.log(`find-next to a far row: median ${median(fl).toFixed(1)} ms, max ${Math.max(...fl).toFixed(1)} ms ` +
    `(to next frame: median ${median(finds.map((t) => t.frame)).toFixed(1)} ms)`);

  // A filter change and its removal.
  const filters = [];
  for (const band of ['hi', '', 'mid', '']) {
    filters.push(await page(`${MEASURE}
      const sel = document.getElementById('flt-band');
      return measure(() => { sel.value = arguments[0]; sel.dispatchEvent(new Event('change')); });`, [band]));
  }
  const fc = filters.map((t) => t.layout);
  console.log(`filter change: median ${median(fc).toFixed(1)} ms, max ${Math.max(...fc).toFixed(1)} ms ` +
    `(to next frame: median ${median(filters.map((t) => t.frame)).toFixed(1)} ms)`);
} finally {
  await app.quit();
  fs.rmSync(dir, { recursive: true, force: true });
}
}

console.log(`load before: ${uptime()}`);
for (const count of counts) {
  console.log(`\n== ${count} subtitles ==`);
  await bench(count);
}
console.log('\ntargets: each under 100 ms at 2,000 rows, under 300 ms at 10,000; first screen of 30,000 under 300 ms');
console.log(`load after: ${uptime()}`);
