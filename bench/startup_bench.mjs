// Start-up: how long the program takes from its start to a bound page (the version answered), and
// to its page's load event, against a bare GTK + WebKitGTK program's load event (bench/bare_webview,
// a trivial page), runs interleaved in the same session. Prints medians and the ratio, and the CPU
// time the program and its web processes had used by then: on a shared machine the wall times
// swing with the load, the CPU time much less. On a machine without a GPU render node the program
// draws with the CPU (WEBKIT_DISABLE_COMPOSITING_MODE); the bare program is then also timed drawing
// that way, for a second ratio that leaves out what that choice saves.
//
//   BUILD_DIR=build xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/startup_bench.mjs [runs]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { appBinary, buildDir, tempDir } from '../tests/e2e/lib/app.mjs';

const runs = Number(process.argv[2]) || 7;
const bare = path.join(buildDir, 'bench', 'bare_webview');
for (const bin of [appBinary, bare]) {
  if (!fs.existsSync(bin)) throw new Error(`not built: ${bin}`);
}

// CPU time (user + system, ms) used so far by a process and every process below it (the web
// view's own processes), from /proc.
function treeCpuMs(root) {
  const children = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }  // ended meanwhile
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const pid = Number(entry);
    const parent = Number(fields[1]);
    ticks.set(pid, Number(fields[11]) + Number(fields[12]));
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  let sum = 0;
  const stack = [root];
  while (stack.length > 0) {
    const pid = stack.pop();
    sum += ticks.get(pid) ?? 0;
    stack.push(...(children.get(pid) ?? []));
  }
  return (sum * 1000) / 100;  // USER_HZ is 100 on Linux
}

// Starts a program and resolves with the times (ms after the spawn) of the lines it prints and,
// as cpu[line], the CPU time its process tree had used then, ending it once every line of `wanted`
// has been printed (the page may bind before WebKit reports its load as finished).
function timeLines(binary, env, wanted) {
  const last = [].concat(wanted);
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(binary, [], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'ignore'] });
    const seen = {};
    const cpu = {};
    let buf = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`${binary}: no "${last.join('", "')}" in 60 s`)); }, 60000);
    child.stdout.on('data', (d) => {
      const at = Number(process.hrtime.bigint() - t0) / 1e6;
      buf += d;
      for (;;) {
        const nl = buf.indexOf('\n');
        if (nl < 0) break;
        const line = buf.slice(0, nl).trim();
        buf = buf.slice(nl + 1);
        if (seen[line] === undefined) {
          seen[line] = at;
          cpu[line] = treeCpuMs(child.pid);
        }
      }
      if (last.every((l) => seen[l] !== undefined)) child.kill('SIGTERM');
    });
    child.on('exit', () => {
      clearTimeout(timer);
      if (!last.every((l) => seen[l] !== undefined)) reject(new Error(`${binary} ended before "${last.join('", "')}"`));
      else resolve({ ...seen, cpu });
    });
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// The program's own choice (src/shell/drawing_mode): CPU drawing without a render node, unless set.
const hasRenderNode = (() => {
  try { return fs.readdirSync('/dev/dri').some((e) => /^renderD.+/.test(e)); } catch { return false; }
})();
const drawsWithCpu = process.env.WEBKIT_DISABLE_COMPOSITING_MODE === undefined ? !hasRenderNode
  : process.env.WEBKIT_DISABLE_COMPOSITING_MODE !== '0';
const bareCpuLoads = [];
const bareLoads = [];
const appLoads = [];
const appReady = [];
const bareCpu = [];
const appCpu = [];
const dataHome = tempDir('lintora-startup-');
try {
  for (let i = 0; i < runs; i++) {
    const b = await timeLines(bare, { NO_AT_BRIDGE: '1' }, 'load');
    bareLoads.push(b.load);
    bareCpu.push(b.cpu.load);
    if (drawsWithCpu && process.env.WEBKIT_DISABLE_COMPOSITING_MODE === undefined) {
      bareCpuLoads.push((await timeLines(bare, { NO_AT_BRIDGE: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' }, 'load')).load);
    }
    const a = await timeLines(appBinary, { NO_AT_BRIDGE: '1', XDG_DATA_HOME: dataHome, LINTORA_PRINT_READY: '1' }, ['ready', 'load']);
    appLoads.push(a.load);
    appReady.push(a.ready);
    appCpu.push(a.cpu.ready);
    await new Promise((r) => setTimeout(r, 300));  // the ended program leaves the bus name
  }
} finally {
  fs.rmSync(dataHome, { recursive: true, force: true });
}
const b = median(bareLoads);
const r = median(appReady);
console.log(`start-up, median of ${runs} interleaved runs (ms after the process starts)`);
console.log(`  bare GTK + WebKitGTK program, load event   ${b.toFixed(0)}`);
console.log(`  lintora, page load event                   ${median(appLoads).toFixed(0)}`);
console.log(`  lintora, page ready (bound, version asked)  ${r.toFixed(0)}`);
console.log(`  ratio ready / bare load: ${(r / b).toFixed(2)}x (target <= 1.2x)`);
if (bareCpuLoads.length > 0) {
  const bc = median(bareCpuLoads);
  console.log(`  bare program drawing with the CPU too (no GPU render node here), load event ${bc.toFixed(0)}: ` +
    `ratio ready / that ${(r / bc).toFixed(2)}x`);
}
console.log(`  lintora draws with ${drawsWithCpu ? 'the CPU (no GPU render node, or set so)' : 'GL'}`);
console.log(`  CPU time of the process tree by then: bare ${median(bareCpu).toFixed(0)} ms at its load event, ` +
  `lintora ${median(appCpu).toFixed(0)} ms at ready (${(median(appCpu) / median(bareCpu)).toFixed(2)}x)`);
