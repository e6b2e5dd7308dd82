// The native side of a subtitle import in the real window, call after call, against lintora-cmd's
// whole process for the same file: the worker's read, parse and encode, the window process's page
// faults during each call, and its resident memory after the imports and once the window has been
// idle long enough to hand memory back.
//
//   BUILD_DIR=build xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/import_native.mjs [count ...]
//   IMPORT_RUNS=5 (imports per count in one window; the first is shown apart, the median of the rest)
//   IMPORT_PERF=dir (records the window process with perf during the imports, dir/import-<count>.data;
//   IMPORT_PERF_DWARF=1 for call stacks through code built without frame pointers)
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchApp, tempDir, buildDir } from '../tests/e2e/lib/app.mjs';
import { KV_writeBenchProgramme } from './review_data.mjs';
import { threadUsage, windowPid } from './window_process.mjs';

process.env.LIBGL_ALWAYS_SOFTWARE ??= '1';
process.env.WEBKIT_DISABLE_DMABUF_RENDERER ??= '1';
process.env.NO_AT_BRIDGE ??= '1';

const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (!counts.length) counts.push(2000, 100000);
const runs = Math.max(2, Number(process.env.IMPORT_RUNS) || 5);
const cmdBinary = path.join(buildDir, 'src', 'app', 'lintora-cmd');

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f = (x, w = 8) => (Number.isFinite(x) ? x.toFixed(1).padStart(w) : '-'.padStart(w));

// The change between two readings: the whole process, the window's thread, and the busiest of the
// program's own other threads (the command worker during an import; WebKit's threads have names).
function usageDelta(pid, before, after) {
  const rows = Object.keys(after).map((t) => ({
    t: Number(t), name: after[t].name, faults: after[t].minflt - (before[t]?.minflt ?? 0), cpu: after[t].cpu - (before[t]?.cpu ?? 0),
  }));
  const main = rows.find((r) => r.t === pid) ?? { faults: 0, cpu: 0 };
  const other = rows.filter((r) => r.t !== pid && r.name === 'lintora').sort((a, b) => b.cpu - a.cpu || b.faults - a.faults)[0] ?? { faults: 0, cpu: 0 };
  return {
    faults: rows.reduce((n, r) => n + r.faults, 0),
    mainCpu: main.cpu, mainFaults: main.faults, workerCpu: other.cpu, workerFaults: other.faults,
  };
}

function rssMb(pid) {
  const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
  return Number(line.split(/\s+/)[1]) / 1024;
}

// lintora-cmd's whole process: wall time, and page faults and CPU from GNU time.
function cmdImport(sub) {
  const rows = [];
  for (let i = 0; i < 5; i++) {
    const t = process.hrtime.bigint();
    const r = spawnSync('/usr/bin/time', ['-f', '%R %U %S', cmdBinary, 'kv_parse_subtitle'],
      { input: JSON.stringify({ path: sub }), maxBuffer: 1 << 30 });
    const wall = Number(process.hrtime.bigint() - t) / 1e6;
    if (r.status !== 0) throw new Error(`lintora-cmd failed: ${r.stderr}`);
    const [faults, user, sys] = r.stderr.toString().trim().split('\n').pop().split(' ').map(Number);
    rows.push({ wall, faults, cpu: (user + sys) * 1000 });
  }
  return { wall: median(rows.map((r) => r.wall)), faults: median(rows.map((r) => r.faults)), cpu: median(rows.map((r) => r.cpu)) };
}

// One import through the bridge; only the stage times come back to the driver.
const INVOKE = `
  const shell = window.__KV_SHELL__;
  shell.timing = true;
  shell.timings.length = 0;
  const t0 = performance.now();
  const list = await shell.invoke('kv_parse_subtitle', { path: arguments[0] });
  const total = performance.now() - t0;
  const call = shell.timings.find((t) => t.name === 'kv_parse_subtitle');
  return { total, count: list.subtitles ? list.subtitles.length : list.length, native: call.native };
`;

console.log(`load average ${os.loadavg().map((x) => x.toFixed(2)).join(' ')}`);
for (const count of counts) {
  const dir = tempDir('lintora-import-bench-');
  const { sub } = KV_writeBenchProgramme(dir, count);
  const app = await launchApp('import-native');
  const pid = windowPid(app.dataHome);
  const s = app.session;
  try {
    await s.cmd('POST', '/timeouts', { script: 900000 });
    const rows = [];
    const rssBefore = rssMb(pid);
    let perf = null;
    if (process.env.IMPORT_PERF) {
      const stacks = process.env.IMPORT_PERF_DWARF ? ['--call-graph', 'dwarf'] : ['-g'];
      perf = spawn('perf', ['record', ...stacks, '-e', 'page-faults,cpu-clock', '-p', String(pid), '-o',
        path.join(process.env.IMPORT_PERF, `import-${count}.data`)], { stdio: 'ignore' });
      await new Promise((res) => setTimeout(res, 1000));
    }
    for (let i = 0; i < runs; i++) {
      const before = threadUsage(pid);
      const r = await s.evalAsync(`(async () => { ${INVOKE} })()`, [sub]);
      if (!r.ok) throw new Error(r.error);
      const after = threadUsage(pid);
      const k = r.value.native.marks;
      rows.push({
        read: k.read - k.args, parse: k.parsed - k.read, encode: k.encoded - k.parsed, native: k.encoded,
        ...usageDelta(pid, before, after), total: r.value.total,
      });
      await new Promise((res) => setTimeout(res, 300));
    }
    if (perf) {
      perf.kill('SIGINT');
      await new Promise((res) => perf.on('exit', res));
    }
    const rssAfter = rssMb(pid);
    await new Promise((res) => setTimeout(res, 35000));
    const rssIdle = rssMb(pid);
    const cmd = cmdImport(sub);
    const rest = rows.slice(1);
    const show = (label, r) => console.log(`  ${label.padEnd(16)} read ${f(r.read)}  parse ${f(r.parse)}  encode ${f(r.encode)}` +
      `  native ${f(r.native)} ms  call ${f(r.total)} ms\n${''.padEnd(19)}window faults ${String(r.faults).padStart(6)}` +
      `  (window's thread ${String(r.mainFaults).padStart(6)}, cpu ${f(r.mainCpu, 5)} ms;` +
      ` worker ${String(r.workerFaults).padStart(6)}, cpu ${f(r.workerCpu, 5)} ms)`);
    console.log(`${count} subtitles (${(fs.statSync(sub).size / 1e6).toFixed(2)} MB), ${runs} imports in one window`);
    show('first import', rows[0]);
    const m = {};
    for (const key of Object.keys(rows[0])) m[key] = median(rest.map((r) => r[key]));
    show('median of rest', m);
    console.log(`  lintora-cmd whole process ${f(cmd.wall)} ms, cpu ${f(cmd.cpu)} ms, faults ${cmd.faults}` +
      `   native work in the window / cmd whole process ${(m.native / cmd.wall).toFixed(2)}x`);
    console.log(`  window RSS: before ${f(rssBefore)} MB, after the imports ${f(rssAfter)} MB, after 35 s idle ${f(rssIdle)} MB`);
  } finally {
    await app.quit();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
