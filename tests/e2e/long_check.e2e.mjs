// A long check in the real window: the progress strip moves while the check runs, and the page's
// other calls are answered meanwhile instead of waiting for the check.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchApp, tempDir } from './lib/app.mjs';
import { RUN_PROBE } from './lib/run_probe.mjs';
import { KV_writeBenchProgramme } from '../../bench/review_data.mjs';

let app;
let files;

before(async () => {
  files = tempDir('lintora-long-');
  app = await launchApp('long-check');
});

after(async () => {
  await app?.quit();
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

test('a long check moves the progress strip and leaves the window answering', async () => {
  const s = app.session;
  const { sub, src } = KV_writeBenchProgramme(files, 3000);
  await app.stubDialogs({ open: [[sub], [src]] });
  await s.click('#sub-drop');
  await s.waitForScript("!document.getElementById('sub-next').disabled", { timeout: 30000 });
  await s.click('#sub-next');
  await s.click('#src-drop');
  await s.waitForScript("!document.getElementById('src-next').disabled", { timeout: 30000 });
  await s.click('#src-next');

  const r = await s.evalAsync(`(async () => { ${RUN_PROBE} })()`);
  assert.ok(r.ok, r.error);
  const { runMs, widths, events, calls, rows } = r.value;
  assert.equal(rows > 0, true);

  // Progress arrives while the check runs, not in one burst with the answer: the events are spread
  // over most of the run, each step reporting, and the strip takes several widths.
  const during = events.filter((e) => e.done < e.total);
  assert.ok(during.length >= 10, `only ${during.length} progress events before the end`);
  const spread = during[during.length - 1].t - during[0].t;
  assert.ok(spread >= runMs * 0.25, `progress events spread over ${spread.toFixed(0)} ms of a ${runMs.toFixed(0)} ms run`);
  const strip = widths.filter((w) => w.t < runMs && w.w !== '0%' && w.w !== '100%');
  assert.ok(strip.length >= 5, `the strip took ${strip.length} widths: ${JSON.stringify(strip)}`);

  // A second call, made after the check started, is answered before the check ends.
  assert.ok(calls.length >= 1, 'no call was answered while the check ran');
  assert.ok(calls[0].t < runMs);
});
