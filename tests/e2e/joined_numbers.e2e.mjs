// Two subtitle files joined into one (cue numbers 1, 2, 1, 2): ticking the first cue 1 corrects that
// cue alone; the third cue, numbered 1 too, keeps its text in the exported subtitles and reports.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchApp, tempDir } from './lib/app.mjs';

const CUES = [
  [1, '00:00:01,000 --> 00:00:03,000', '今天我们来讲一下字幕教对的方法'],
  [2, '00:00:04,000 --> 00:00:06,000', '所有修正都以原文为准'],
  [1, '00:00:07,000 --> 00:00:09,000', '导出之前请逐条确任一遍'],
  [2, '00:00:10,000 --> 00:00:12,000', '最后感谢大家的收看'],
];
const SOURCE = '今天我们来讲一下字幕校对的方法。所有修正都以原文为准。导出之前请逐条确认一遍。最后感谢大家的收看。';

let app;
let dir;

const visible = (id) => `(() => { const e = document.getElementById('${id}'); return !!e && !e.hidden && e.getClientRects().length > 0; })()`;

async function pageState() {
  const r = await app.session.evalAsync(`import('./js/workflow/state.js').then(({ state: s }) => ({
    results: s.results, applied: [...s.applied], aligned: s.batch[s.cur]?.aligned }))`);
  assert.ok(r.ok, r.error);
  return r.value;
}

before(async () => {
  dir = tempDir('lintora-joined-');
  fs.writeFileSync(path.join(dir, 'joined.srt'), CUES.map(([n, t, x]) => `${n}\n${t}\n${x}\n`).join('\n'));
  fs.writeFileSync(path.join(dir, 'source.txt'), SOURCE);
  app = await launchApp('joined-numbers');
});

after(async () => {
  await app?.quit();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

test('ticking the first cue 1 leaves the third cue, also numbered 1, as it was', async () => {
  const s = app.session;
  await app.stubDialogs({ open: [[path.join(dir, 'joined.srt')], path.join(dir, 'source.txt')] });
  await s.click('#sub-drop');
  await s.waitForScript("!document.getElementById('sub-next').disabled");
  await s.click('#sub-next');
  await s.click('#src-drop');
  await s.waitForScript("!document.getElementById('src-next').disabled");
  await s.click('#src-next');
  await s.click('#btn-run');
  await s.waitFor(async () => (await pageState()).aligned, { timeout: 60000, message: 'the alignment run' });
  await s.waitForScript("!document.getElementById('al-next').disabled && !document.getElementById('btn-run').disabled");
  const run = await pageState();
  assert.deepEqual(run.results.map((r) => r.index), [1, 2, 1, 2]);
  assert.ok(run.results[0].diffs.length > 0 && run.results[2].diffs.length > 0, 'both cues numbered 1 have a fix');

  // Untick everything, then tick the first cue alone.
  await s.click('#btn-ignore-all');
  await s.waitFor(async () => (await pageState()).applied.length === 0, { message: 'nothing ticked' });
  await s.execute("document.querySelector('#list .row[data-i=\"0\"] input.ap').scrollIntoView({ block: 'center' }); return true;");
  await s.click('#list .row[data-i="0"] input.ap');
  await s.waitFor(async () => (await pageState()).applied.length === 1, { message: 'one cue ticked' });
  assert.deepEqual((await pageState()).applied, [0]);
  assert.equal(await s.execute("return document.querySelector('#list .row[data-i=\"2\"] input.ap').checked;"), false);
  await app.screenshot('first-cue-ticked');

  await s.click('#al-next');
  await s.waitForScript(visible('panel-4'));
  const target = path.join(dir, 'out.srt');
  await app.stubDialogs({ save: [target] });
  await s.click('#btn-export-sub');
  await s.waitFor(() => fs.existsSync(target), { message: 'the exported subtitles' });
  const written = fs.readFileSync(target, 'utf8');
  assert.ok(written.includes('今天我们来讲一下字幕校对的方法'), written);
  assert.ok(written.includes('导出之前请逐条确任一遍'), `the third cue keeps its text:\n${written}`);
  assert.ok(!written.includes('导出之前请逐条确认'), written);
  // The numbering of the file is kept as it was.
  assert.deepEqual(written.split('\n').filter((l) => /^\d+$/.test(l)), ['1', '2', '1', '2']);

  const csv = path.join(dir, 'report.csv');
  await app.stubDialogs({ save: [csv] });
  await s.click('#btn-export-csv');
  await s.waitFor(() => fs.existsSync(csv), { message: 'the CSV report' });
  const rows = fs.readFileSync(csv, 'utf8').split('\r\n').slice(1, 5);
  assert.deepEqual(rows.map((r) => (r.includes(',true,') ? 'true' : 'false')), ['true', 'false', 'false', 'false']);
  await app.screenshot('exported');
});
