// Where the time of a check goes in the real window, stage by stage, from the click to the painted
// list; and the same for the import of the subtitle file, against lintora-cmd's whole process for
// the same import. Prints figures for 2,000, 10,000 and 100,000 subtitles (or the counts given).
//
//   BUILD_DIR=build xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/check_stages.mjs [count ...]
//   CHECK_RUNS=3 (checks per count, median shown; 1 for 100,000 and more); IMPORT_RUNS=1 (imports per
//   count, each in a fresh window, median shown); IMPORT_ONLY=1 (no checks)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchApp, tempDir, buildDir } from '../tests/e2e/lib/app.mjs';
import { KV_writeBenchProgramme } from './review_data.mjs';

process.env.LIBGL_ALWAYS_SOFTWARE ??= '1';
process.env.WEBKIT_DISABLE_DMABUF_RENDERER ??= '1';
process.env.NO_AT_BRIDGE ??= '1';

const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (!counts.length) counts.push(2000, 10000, 100000);
const runsWanted = Number(process.env.CHECK_RUNS) || 3;
const cmdBinary = path.join(buildDir, 'src', 'app', 'lintora-cmd');

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f = (ms) => (Number.isFinite(ms) ? ms.toFixed(1).padStart(8) : '       -');

// In the page: clicks the import button (the dialog is stubbed) and waits for the next-step button.
const IMPORT_PROBE = `
  const shell = window.__KV_SHELL__;
  shell.timing = true;
  shell.timings.length = 0;
  const next = document.getElementById('sub-next');
  const done = new Promise((resolve) => {
    const mo = new MutationObserver(() => { if (!next.disabled) { mo.disconnect(); resolve(); } });
    mo.observe(next, { attributes: true });
  });
  const t0 = performance.now();
  document.getElementById('sub-drop').click();
  await done;
  const shown = performance.now() - t0;
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const painted = performance.now() - t0;
  const call = shell.timings.find((t) => t.name === 'kv_parse_subtitle');
  return { shown, painted, call };
`;

// In the page: clicks 开始校对 and waits for the check's stage record (filed once the list is painted).
const CHECK_PROBE = `
  const shell = window.__KV_SHELL__;
  shell.timing = true;
  shell.timings.length = 0;
  shell.stages = [];
  const t0 = performance.now();
  document.getElementById('btn-run').click();
  while (!shell.stages.some((s) => s.name === 'check')) await new Promise((r) => setTimeout(r, 5));
  const stage = shell.stages.find((s) => s.name === 'check');
  const call = shell.timings.find((t) => t.name === 'kv_run_review');
  return { t0, stage, call };
`;

// The stages of one check from the page's marks and the call's timing record.
function checkStages({ t0, stage, call }) {
  const m = Object.fromEntries(stage.marks);
  const n = call.native;
  const k = n.marks;
  return {
    // from the check's start to the message posted: the arguments' text is built before the call
    'page serialisation': (call.end - call.parse - call.roundTrip) - (stage.start + m.start),
    bridge: call.roundTrip - n.queued - k.encoded,
    'native decode': k.decoded,
    alignment: k.aligned - k.decoded,
    // the review rules, run natively in the same call right after the alignment
    passes: k.passes - k.aligned,
    'native encode': k.encoded - k.passes,
    'page parse': call.parse,
    '  page after answer': m.passes - m.answer,
    statistics: (m.prepared - m.passes) + (m.statistics - m.list),
    'first render': (m.list - m.prepared) + (m.painted - m.statistics),
    '  of which list': m.list - m.prepared,
    '  of which paint': m.painted - m.statistics,
    '  to native': n.received_at - call.sentAt,
    '  answer to window': n.answered - n.queued - k.encoded,
    '  back to page': call.resolvedAt - n.replied_at,
    'click to list': stage.start + m.painted - t0,
  };
}

function cmdImport(sub) {
  const times = [];
  for (let i = 0; i < 3; i++) {
    const t = process.hrtime.bigint();
    const r = spawnSync(cmdBinary, ['kv_parse_subtitle'], { input: JSON.stringify({ path: sub }), maxBuffer: 1 << 30 });
    times.push(Number(process.hrtime.bigint() - t) / 1e6);
    if (r.status !== 0) throw new Error(`lintora-cmd failed: ${r.stderr}`);
  }
  return median(times);
}

const importOnly = !!process.env.IMPORT_ONLY;
const importRuns = Number(process.env.IMPORT_RUNS) || 1;

// One import in a fresh window: its figures, and the window left open on the next step.
async function importOnce(sub, src, keep) {
  const app = await launchApp('check-stages');
  const s = app.session;
  await s.cmd('POST', '/timeouts', { script: 900000 });
  await app.stubDialogs({ open: [[sub], [src]] });
  const imp = await s.evalAsync(`(async () => { ${IMPORT_PROBE} })()`);
  if (!imp.ok) throw new Error(imp.error);
  if (!keep) await app.quit();
  return { app, imp };
}

function printImport(count, sub, imp) {
  const cmdMs = cmdImport(sub);
  const { call } = imp.value;
  const n = call.native;
  console.log(`  import of ${count} subtitles (${(fs.statSync(sub).size / 1e6).toFixed(2)} MB), median of ${importRuns} window(s), ms` +
    ` (answer ${(n.bytes_out / 1e6).toFixed(2)} MB, via ${call.via})`);
  console.log(`    page serialisation ${f(call.serialise)}   bridge ${f(call.roundTrip - n.queued - n.marks.encoded)}` +
    `   native read ${f(n.marks.read - n.marks.args)}   parse ${f(n.marks.parsed - n.marks.read)}` +
    `   encode ${f(n.marks.encoded - n.marks.parsed)}   page take and parse ${f(call.parse)}`);
  console.log(`    click to next step ${f(imp.value.shown)}   to paint ${f(imp.value.painted)}` +
    `   lintora-cmd whole process ${f(cmdMs)}   ratio ${(imp.value.painted / cmdMs).toFixed(2)}x (target <= 1.5x)`);
}

for (const count of counts) {
  const dir = tempDir('lintora-stage-bench-');
  const { sub, src } = KV_writeBenchProgramme(dir, count);
  const imports = [];
  for (let i = 0; i < importRuns - 1; i++) imports.push((await importOnce(sub, src, false)).imp);
  const { app, imp: last } = await importOnce(sub, src, true);
  imports.push(last);
  const imp = imports.sort((a, b) => a.value.painted - b.value.painted)[Math.floor(imports.length / 2)];
  const s = app.session;
  try {
    if (importOnly) {
      printImport(count, sub, imp);
      continue;
    }
    await s.click('#sub-next');
    await s.click('#src-drop');
    await s.waitForScript("!document.getElementById('src-next').disabled", { timeout: 120000 });
    await s.click('#src-next');
    const runs = count >= 100000 ? 1 : runsWanted;
    const rows = [];
    for (let i = 0; i < runs; i++) {
      const r = await s.evalAsync(`(async () => { ${CHECK_PROBE} })()`);
      if (!r.ok) throw new Error(r.error);
      rows.push(checkStages(r.value));
      if (process.env.BENCH_VERBOSE) console.log(JSON.stringify(r.value));
      // let the automatic history save finish before the next run
      await new Promise((res) => setTimeout(res, count >= 10000 ? 3000 : 1000));
    }
    console.log(`${count} subtitles: check, median of ${runs} run(s), ms`);
    for (const key of Object.keys(rows[0])) console.log(`  ${key.padEnd(20)}${f(median(rows.map((r) => r[key])))}`);
    const target = count <= 2500 ? 250 : count <= 10000 ? 1000 : NaN;
    if (Number.isFinite(target)) console.log(`  (target for click to list: <= ${target} ms)`);
    printImport(count, sub, imp);
  } finally {
    await app.quit();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
