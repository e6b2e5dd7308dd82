// Window responsiveness during a check, in the real window: how fast a trivial call (kv_app_version)
// is answered while a two-hour programme is being checked, how often the progress strip changes, how
// long the next command waits after the check (behind the automatic history save), and how soon the
// list shows. Prints figures for 2,000, 10,000 and 30,000 subtitles (or the counts given).
//
//   BUILD_DIR=build xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/window_bench.mjs [count ...]
import fs from 'node:fs';
import { launchApp, tempDir } from '../tests/e2e/lib/app.mjs';
import { RUN_PROBE } from '../tests/e2e/lib/run_probe.mjs';
import { KV_writeBenchProgramme } from './review_data.mjs';

process.env.LIBGL_ALWAYS_SOFTWARE ??= '1';
process.env.WEBKIT_DISABLE_DMABUF_RENDERER ??= '1';
process.env.NO_AT_BRIDGE ??= '1';

const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (!counts.length) counts.push(2000, 10000, 30000);

const median = (xs) => (xs.length ? [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] : NaN);
const max = (xs) => (xs.length ? Math.max(...xs) : NaN);

for (const count of counts) {
  const dir = tempDir('lintora-window-bench-');
  const { sub, src } = KV_writeBenchProgramme(dir, count);
  const app = await launchApp('window-bench');
  const s = app.session;
  try {
    await s.cmd('POST', '/timeouts', { script: 900000 });
    await app.openProgramme(sub, src);
    const r = await s.evalAsync(`(async () => { ${RUN_PROBE} })()`);
    if (!r.ok) throw new Error(r.error);
    const { runMs, widths, events, calls, listMs, rows } = r.value;
    const strip = widths.filter((w) => w.t < runMs && w.w !== '0%');
    const gaps = [];
    for (let k = 1; k < events.length; k++) gaps.push(events[k].t - events[k - 1].t);
    const ms = calls.map((c) => c.ms);
    console.log(`${count} subtitles: check ${runMs.toFixed(0)} ms (alignment, page passes, list), ${rows} rows in the document`);
    console.log(`  kv_app_version during the check: ${calls.length} calls, median ${median(ms).toFixed(1)} ms, ` +
      `max ${max(ms).toFixed(1)} ms (target < 50 ms)`);
    const slow = calls.filter((c) => c.ms >= 50).map((c) => `${c.ms.toFixed(0)} ms ending at ${c.t.toFixed(0)} ms`);
    if (slow.length) console.log(`    answered in 50 ms or more: ${slow.join(', ')}`);
    console.log(`  progress: ${events.length} events, the strip changed ${strip.length} times (target >= 5), ` +
      `first event at ${events.length ? events[0].t.toFixed(0) : '-'} ms, largest gap between events ${max(gaps).toFixed(0)} ms`);
    console.log(`  kv_history_list right after the check (behind the automatic save): ${listMs.toFixed(1)} ms`);
  } finally {
    await app.quit();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
