// Where the window process's threads spend CPU time and page faults during a check, check after
// check (the command worker, the window's thread, the others), with the worker's stage marks.
//
//   BUILD_DIR=build xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/check_threads.mjs [count]
//   CHECK_RUNS=4 (checks in one window, 3 s apart); the window's resident memory is read after them
//   and once it has been idle long enough to hand memory back
import fs from 'node:fs';
import os from 'node:os';
import { launchApp, tempDir } from '../tests/e2e/lib/app.mjs';
import { KV_writeBenchProgramme } from './review_data.mjs';
import { threadUsage, windowPid } from './window_process.mjs';
process.env.LIBGL_ALWAYS_SOFTWARE ??= '1';
process.env.WEBKIT_DISABLE_DMABUF_RENDERER ??= '1';
process.env.NO_AT_BRIDGE ??= '1';
const runs = Number(process.env.CHECK_RUNS) || 4;
const count = Number(process.argv[2] || 10000);

// Clicks 开始校对 and waits for the check's stage record; answers the worker's marks.
const CHECK_PROBE = `
  const shell = window.__KV_SHELL__;
  shell.timing = true; shell.timings.length = 0; shell.stages = [];
  document.getElementById('btn-run').click();
  while (!shell.stages.some((s) => s.name === 'check')) await new Promise((r) => setTimeout(r, 5));
  const call = shell.timings.find((t) => t.name === 'kv_run_align');
  return call.native.marks;`;
console.log(`load average ${os.loadavg().map((x) => x.toFixed(2)).join(' ')}; ${count} subtitles`);
const dir = tempDir('lintora-check-threads-');
const { sub, src } = KV_writeBenchProgramme(dir, count);
const app = await launchApp('check-threads');
const pid = windowPid(app.dataHome);
const s = app.session;
await s.cmd('POST', '/timeouts', { script: 900000 });
await app.openProgramme(sub, src);
for (let i = 0; i < runs; i++) {
  const a = threadUsage(pid);
  const r = await s.evalAsync(`(async () => { ${CHECK_PROBE} })()`);
  const b = threadUsage(pid);
  const rows = Object.keys(b).map((t) => ({ t, flt: b[t].minflt - (a[t]?.minflt ?? 0), cpu: b[t].cpu - (a[t]?.cpu ?? 0) }))
    .filter((x) => x.cpu > 0 || x.flt > 100).sort((x, y) => y.cpu - x.cpu);
  if (!r.ok) throw new Error(r.error);
  const k = r.value;
  console.log(`check ${i}: worker args ${k.args.toFixed(1)} decode ${(k.decoded - k.args).toFixed(1)}` +
    ` align ${(k.aligned - k.decoded).toFixed(1)} encode ${(k.encoded - k.called).toFixed(1)} ms`);
  for (const x of rows.slice(0, 3)) console.log(`   tid ${x.t}${Number(x.t) === pid ? ' (main)' : ''} cpu ${x.cpu} ms faults ${x.flt}`);
  await new Promise((res) => setTimeout(res, 3000));
}
const rssMb = () => Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) / 1024;
const rssAfter = rssMb();
await new Promise((res) => setTimeout(res, 35000));
console.log(`window RSS after the checks ${rssAfter.toFixed(1)} MB, after 35 s idle ${rssMb().toFixed(1)} MB`);
await app.quit();
fs.rmSync(dir, { recursive: true, force: true });
