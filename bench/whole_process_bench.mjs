// Whole-process figures of lintora-cmd against npm programs doing the same job, run interleaved
// (one run of each in turn, RUNS rounds) so that a busy machine disturbs all alike; prints the
// median and best wall time and the CPU time (user + system) of each, and the ratios of medians:
//   1. kv_run_align (exact mode) on align_bench's two-hour programme (about 2,000 subtitles, a
//      40,000-character script) against diff-match-patch without a time limit on the same texts;
//   2. kv_parse_subtitle of a generated 100,000-cue SRT against three npm SRT parsers.
// Every program writes its JSON answer to standard output (discarded).
//
//   cmake --build build -j2 --target align_bench lintora-cmd && node bench/whole_process_bench.mjs
//   BUILD_DIR=build RUNS=9 node bench/whole_process_bench.mjs
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const build = process.env.BUILD_DIR || path.join(here, '..', 'build');
const runs = Number(process.env.RUNS || 7);
const cmd = [path.join(build, 'src/app/lintora-cmd'), path.join(build, 'src/lib/lintora-cmd')].find((p) => fs.existsSync(p));
const alignBench = path.join(build, 'bench/align_bench');
if (!cmd || !fs.existsSync(alignBench)) {
  console.error('build align_bench and lintora-cmd first');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'whole-process-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

// The programme's arguments, exactly as align_bench writes them.
const alignArgs = path.join(work, 'align.json');
spawnSync(alignBench, ['1', alignArgs], { stdio: 'inherit' });

// The 100,000-cue SRT of parse_bench: three texts in turn, every fourth cue on two lines.
const srt = path.join(work, 'big.srt');
{
  const lines = ['今天我们来聊一聊字幕校对这件事', '这是第二行，带有标点符号。', 'Speech recognition 识别结果'];
  const two = (n) => String(n).padStart(2, '0');
  const stamp = (t) => `${two(Math.floor(t / 3600000))}:${two(Math.floor(t / 60000) % 60)}:${two(Math.floor(t / 1000) % 60)},${String(t % 1000).padStart(3, '0')}`;
  const parts = [];
  for (let k = 0; k < 100000; ++k) {
    const start = k * 800;
    parts.push(`${k + 1}\n${stamp(start)} --> ${stamp(start + 600)}\n${lines[k % 3]}\n`);
    if (k % 4 === 0) parts.push(`${lines[(k + 1) % 3]}\n`);
    parts.push('\n');
  }
  fs.writeFileSync(srt, parts.join(''));
}
const parseArgs = path.join(work, 'parse.json');
fs.writeFileSync(parseArgs, JSON.stringify({ path: srt }));
const baselines = path.join(here, 'npm_baselines.mjs');

const programs = {
  align: { name: 'lintora-cmd kv_run_align', file: cmd, args: ['kv_run_align'], stdin: alignArgs },
  dmp: { name: 'diff-match-patch (node)', file: process.execPath, args: [baselines, 'dmp', alignArgs] },
  parse: { name: 'lintora-cmd kv_parse_subtitle', file: cmd, args: ['kv_parse_subtitle'], stdin: parseArgs },
  'srt-parser-2': { name: 'srt-parser-2 (node)', file: process.execPath, args: [baselines, 'srt-parser-2', srt] },
  plussub: { name: '@plussub/srt-vtt-parser (node)', file: process.execPath, args: [baselines, 'plussub', srt] },
  subtitle: { name: 'subtitle (node)', file: process.execPath, args: [baselines, 'subtitle', srt] },
};

// Wall time from spawn to exit, and the child's CPU time from /usr/bin/time-like accounting: the
// shell's `times` builtin reports the children's user and system seconds.
function once(p) {
  const redirect = p.stdin ? ` < '${p.stdin}'` : '';
  const line = `'${p.file}' ${p.args.map((a) => `'${a}'`).join(' ')}${redirect} > /dev/null 2>&1; s=$?; times; exit $s`;
  const t0 = process.hrtime.bigint();
  const r = spawnSync('/bin/bash', ['-c', line], { encoding: 'utf8' });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (r.status !== 0) throw new Error(`${p.name} failed (${r.status})`);
  // `times` prints the shell's own line, then the children's: "0m0.123s 0m0.045s".
  const child = r.stdout.trim().split('\n').pop().match(/(\d+)m([\d.]+)s (\d+)m([\d.]+)s/);
  const cpu = child ? (Number(child[1]) * 60 + Number(child[2]) + Number(child[3]) * 60 + Number(child[4])) * 1000 : NaN;
  return { ms, cpu };
}

const times = Object.fromEntries(Object.keys(programs).map((k) => [k, { ms: [], cpu: [] }]));
for (let r = 0; r < runs; ++r) {
  for (const [k, p] of Object.entries(programs)) {
    const t = once(p);
    times[k].ms.push(t.ms);
    times[k].cpu.push(t.cpu);
  }
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor((v.length - 1) / 2)];
const best = (v) => Math.min(...v);
console.log(`whole processes, ${runs} interleaved runs each (load average ${os.loadavg().map((x) => x.toFixed(1)).join(' ')})`);
for (const [k, p] of Object.entries(programs)) {
  const t = times[k];
  console.log(`  ${p.name.padEnd(32)} median ${median(t.ms).toFixed(0).padStart(6)} ms, best ${best(t.ms).toFixed(0).padStart(6)} ms; CPU median ${median(t.cpu).toFixed(0).padStart(6)} ms`);
}
const ratio = (a, b) => median(times[b].ms) / median(times[a].ms);
const cpuRatio = (a, b) => median(times[b].cpu) / median(times[a].cpu);
console.log(`  kv_run_align vs diff-match-patch: ${ratio('align', 'dmp').toFixed(1)}x wall, ${cpuRatio('align', 'dmp').toFixed(1)}x CPU (target at least 20x)`);
const fastest = ['srt-parser-2', 'plussub', 'subtitle'].reduce((a, b) => (median(times[a].ms) <= median(times[b].ms) ? a : b));
console.log(`  kv_parse_subtitle vs the fastest npm parser (${fastest}): ${ratio('parse', fastest).toFixed(1)}x wall, ${cpuRatio('parse', fastest).toFixed(1)}x CPU (target at least 5x)`);
