// The line player and the peaks, measured: line start latency (key to moving playhead) on an audio
// file and on a 720p H.264/AAC file, stop overshoot, stalls recovered over many line plays, the
// peaks of a two-hour audio track, and a cached open. Figures only.
//
//   BUILD_DIR=build xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/media_bench.mjs [plays]
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { launchApp, tempDir, buildDir } from '../tests/e2e/lib/app.mjs';

const PLAYS = Number(process.argv[2]) || 200;
const dir = tempDir('lintora-media-bench-');
const cmd = path.join(buildDir, 'src', 'app', 'lintora-cmd');
const ff = (...args) => execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);

// A programme of `seconds` with a line every 2 s (1.5 s long).
function programme(name, seconds) {
  const cues = [];
  for (let i = 0; i * 2 + 1.5 < seconds; i++) {
    const t = (ms) => new Date(ms).toISOString().slice(11, 23).replace('.', ',');
    cues.push(`${i + 1}\n${t(i * 2000)} --> ${t(i * 2000 + 1500)}\n第${i + 1}句话\n`);
  }
  fs.writeFileSync(path.join(dir, `${name}.srt`), cues.join('\n'));
  fs.writeFileSync(path.join(dir, `${name}.txt`), cues.map((_, i) => `第${i + 1}句话。`).join('') + '\n');
}

const median = (a) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.min(s.length - 1, Math.floor(s.length * p))] : NaN; };
const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-');

console.log('making media…');
programme('audio', 120);
ff('-f', 'lavfi', '-i', 'sine=frequency=300:duration=120', '-c:a', 'libmp3lame', '-b:a', '96k', path.join(dir, 'audio.mp3'));
programme('video', 120);
ff('-f', 'lavfi', '-i', 'testsrc2=size=1280x720:rate=25:duration=120', '-f', 'lavfi', '-i', 'sine=frequency=300:duration=120',
  '-c:v', 'libx264', '-preset', 'ultrafast', '-g', '250', '-c:a', 'aac', '-shortest', path.join(dir, 'video.mp4'));
ff('-f', 'lavfi', '-i', 'sine=frequency=300:duration=7200', '-ac', '2', '-c:a', 'libmp3lame', '-b:a', '64k', path.join(dir, 'long.mp3'));

// Peaks of two hours, then the same file again from the cache.
const dataHome = tempDir('lintora-media-bench-data-');
const peaks = (file) => {
  const t0 = process.hrtime.bigint();
  execFileSync(cmd, ['kv_media_peaks'], { input: JSON.stringify({ path: file }), env: { ...process.env, XDG_DATA_HOME: dataHome }, stdio: ['pipe', 'ignore', 'ignore'], maxBuffer: 1 << 28 });
  return Number(process.hrtime.bigint() - t0) / 1e6;
};
const uncached = peaks(path.join(dir, 'long.mp3'));
const cached = peaks(path.join(dir, 'long.mp3'));
console.log(`peaks, two-hour MP3 track: ${(uncached / 1000).toFixed(2)} s (target ≤ 15 s); cached open (whole process): ${f1(cached)} ms (target ≤ 200 ms)`);

const app = await launchApp('media-bench');
for (const name of ['audio', 'video']) {
  const s = app.session;  // a new session after each restart
  await app.openProgramme(path.join(dir, `${name}.srt`), path.join(dir, `${name}.txt`));
  await s.click('#btn-run');
  await s.waitForScript("window.__KV_MEDIA__ && window.__KV_MEDIA__.state.peaks.done", { timeout: 120000 });
  await s.execute('const m = window.__KV_MEDIA__; m.stats.starts.length = 0; m.stats.overshoots.length = 0; m.stats.stalls = 0; m.stats.recovered = 0; return true;');
  const count = name === 'audio' ? Math.min(PLAYS, 100) : PLAYS;
  for (let i = 0; i < count; i++) {
    await s.execute(`window.__KV_MEDIA__.stats.lastStop = null; window.__KV_MEDIA__.playRow(${(i * 17) % 59}); return true;`);
    await s.waitFor(() => s.execute('return window.__KV_MEDIA__.stats.lastStop;'), { timeout: 20000, message: 'stop' });
  }
  const st = await s.execute('return JSON.parse(JSON.stringify(window.__KV_MEDIA__.stats));');
  const starts = st.starts;
  const over = st.overshoots;
  console.log(`${name === 'audio' ? 'audio (MP3)' : '720p H.264/AAC'}: ${count} line plays · start median ${f1(median(starts))} ms, p90 ${f1(pct(starts, 0.9))} ms ` +
    `(target ≤ ${name === 'audio' ? 200 : 400} ms) · overshoot median ${f1(median(over))} ms, max ${f1(Math.max(...over))} ms (target ≤ 50 ms) · ` +
    `stalls ${st.stalls}, recovered ${st.recovered}`);
  if (name === 'audio') await app.restart();
}
await app.quit();
fs.rmSync(dir, { recursive: true, force: true });
fs.rmSync(dataHome, { recursive: true, force: true });
