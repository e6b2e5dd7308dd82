// How long a check's answer holds the page's thread on its way in, in the real window: the
// alignment is called straight through the shell while a message-channel ticker runs on the page's
// thread; the longest gap between ticks from the native reply to the parsed list is the longest
// hold. Also prints the time from the native reply to the list in hand and the number of slices.
// Figures for 2,000, 10,000 and 30,000 subtitles (or the counts given), median of 3 runs.
//
//   BUILD_DIR=build xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/answer_delivery.mjs [count ...]
import fs from 'node:fs';
import { launchApp, tempDir } from '../tests/e2e/lib/app.mjs';
import { KV_writeBenchProgramme } from './review_data.mjs';

process.env.LIBGL_ALWAYS_SOFTWARE ??= '1';
process.env.WEBKIT_DISABLE_DMABUF_RENDERER ??= '1';
process.env.NO_AT_BRIDGE ??= '1';

const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (!counts.length) counts.push(2000, 10000, 30000);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const PROBE = `
  const shell = window.__KV_SHELL__;
  const [sub, src] = arguments;
  const parsed = await shell.invoke('kv_parse_subtitle', { path: sub });
  const source = await shell.invoke('kv_parse_source', { path: src });
  const argsText = JSON.stringify({ subtitles: parsed.subtitles, source: source.text, opts: {} });
  const runs = [];
  for (let run = 0; run < 3; run++) {
    shell.timing = true;
    shell.timings.length = 0;
    let stop = false;
    const gaps = [];
    let last = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const t = performance.now();
      gaps.push([last, t]);
      last = t;
      if (!stop) channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
    const list = await shell.invokeText('kv_run_align', argsText);
    const inHand = performance.now();
    stop = true;
    await new Promise((r) => setTimeout(r, 30));
    const call = shell.timings.find((t) => t.name === 'kv_run_align');
    const replied = call.native.replied_at - performance.timeOrigin;
    const hold = gaps.filter(([a, b]) => b > replied && a < inHand).reduce((m, [a, b]) => Math.max(m, b - a), 0);
    runs.push({ hold, delivery: inHand - replied, slices: call.slices || 1, bytes: call.native ? call.native.bytes_out : call.bytesIn, via: call.via, records: list.length });
  }
  shell.timing = false;
  return runs;
`;

for (const count of counts) {
  const dir = tempDir('lintora-delivery-bench-');
  const { sub, src } = KV_writeBenchProgramme(dir, count);
  const app = await launchApp('answer-delivery');
  try {
    await app.session.cmd('POST', '/timeouts', { script: 900000 });
    const r = await app.session.evalAsync(`(async () => { ${PROBE} })(...arguments)`, [sub, src]);
    if (!r.ok) throw new Error(r.error);
    const runs = r.value;
    console.log(`${count} subtitles: answer of ${(runs[0].bytes / 1e6).toFixed(2)} MB in ${runs[0].slices} part(s) (via ${runs[0].via}), ` +
      `${runs[0].records} records`);
    console.log(`  longest hold of the page's thread: median ${median(runs.map((x) => x.hold)).toFixed(0)} ms ` +
      `(runs: ${runs.map((x) => x.hold.toFixed(0)).join(', ')}; target <= 30 ms)`);
    console.log(`  native reply to the list in hand: median ${median(runs.map((x) => x.delivery)).toFixed(0)} ms`);
  } finally {
    await app.quit();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
