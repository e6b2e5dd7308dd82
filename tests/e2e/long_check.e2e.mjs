// A long check in the real window: the progress strip moves while the check runs, and the page's
// other calls are answered meanwhile instead of waiting for the check.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchApp, tempDir, buildDir } from './lib/app.mjs';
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
  const { sub, src } = KV_writeBenchProgramme(files, 5000);
  await app.openProgramme(sub, src, { timeout: 30000 });

  const r = await s.evalAsync(`(async () => { ${RUN_PROBE} })()`);
  assert.ok(r.ok, r.error);
  const { runMs, widths, events, calls, rows } = r.value;
  if (process.env.LINTORA_E2E_LOG) console.log(JSON.stringify({ runMs, events, calls: calls.slice(0, 40) }));
  assert.equal(rows > 0, true);

  // Progress arrives while the check runs, every step reporting, and the strip takes several widths.
  // (The last event comes with the alignment's answer; the page's own passes follow it.)
  const during = events.filter((e) => e.done < e.total);
  const last = events[events.length - 1];
  assert.ok(last && last.done === last.total, JSON.stringify(last));
  assert.ok(during.length >= 10, `only ${during.length} progress events before the end`);
  const strip = widths.filter((w) => w.t <= last.t && w.w !== '0%' && w.w !== '100%');
  assert.ok(strip.length >= 5, `the strip took ${strip.length} widths: ${JSON.stringify(strip)}`);

  // Other calls are answered between the progress events: the events come while the alignment runs,
  // not in one burst with its answer, and the window is not held meanwhile.
  const between = calls.filter((c) => c.t > during[0].t && c.t < last.t);
  assert.ok(between.length >= 1, `no call answered between the first progress event and the last: ${JSON.stringify({ calls, first: during[0].t, last: last.t })}`);
});

test('a far scroll of the long list shows its rows, at the narrowest window and a wide one, after a resize', async () => {
  const s = app.session;
  // rows on show inside the scrolled box, by position
  const onShow = () => s.execute(`const main = document.querySelector('.main').getBoundingClientRect();
    return [...document.querySelectorAll('#list .row')].filter((r) => {
      const b = r.getBoundingClientRect();
      return b.bottom > main.top && b.top < main.bottom;
    }).map((r) => Number(r.dataset.i));`);
  for (const [width, height] of [[900, 620], [1400, 900], [900, 620]]) {
    await s.setWindowRect({ width, height });
    // the list has followed the new width once its height stops changing
    let last = -1;
    await s.waitFor(async () => {
      await new Promise((r) => setTimeout(r, 300));
      const h = await s.execute("return document.querySelector('.main').scrollHeight;");
      const stable = h === last;
      last = h;
      return stable;
    }, { timeout: 10000, message: 'the list settled after the resize' });
    for (const at of [0.6, 0.2, 0.97]) {
      await s.execute('const m = document.querySelector(\'.main\'); m.scrollTop = m.scrollHeight * arguments[0]; return true;', [at]);
      // the same rows on show in two reads a moment apart: the list has followed the jump
      let rows = [];
      let prev = '';
      await s.waitFor(async () => {
        await new Promise((r) => setTimeout(r, 300));
        rows = await onShow();
        const same = rows.length > 0 && rows.join() === prev;
        prev = rows.join();
        return same;
      }, { timeout: 15000, message: `rows on show at ${at} of the list, ${width}x${height}` });
      assert.ok(rows.every((k) => k >= 0 && k < 5000), rows.join());
    }
    await app.screenshot(`far-scroll-${width}x${height}`);
  }
});

// A large list for the page, taken whole by the page and as the command line gives it.
async function largeListCheck(s, dir) {
  fs.mkdirSync(dir);
  const { sub, src } = KV_writeBenchProgramme(dir, 4000);
  await s.cmd('POST', '/timeouts', { script: 300000 });
  const r = await s.evalAsync(`(async () => {
    const shell = window.__KV_SHELL__;
    const [sub, src] = arguments;
    shell.timing = true;
    shell.timings.length = 0;
    const parsed = await shell.invoke('kv_parse_subtitle', { path: sub });
    const source = await shell.invoke('kv_parse_source', { path: src });
    const args = { subtitles: parsed.subtitles, source: source.text, opts: { flag_punct: true } };
    const order = [];
    const big = shell.invoke('kv_run_align', args).then((v) => { order.push('align'); return v; });
    const next = shell.invoke('kv_parse_source', { path: src }).then(() => { order.push('source'); });
    const [results] = await Promise.all([big, next]);
    shell.timing = false;
    const via = (name) => shell.timings.find((t) => t.name === name).via;
    const timing = shell.timings.find((t) => t.name === 'kv_run_align');
    return { text: JSON.stringify(results), order, slices: timing.slices, args: JSON.stringify(args),
      via: { align: timing.via, parse: via('kv_parse_subtitle'), alignArgs: timing.argsVia },
      onWindow: [typeof window.__KV_TAKE__, typeof window.__KV_PUT__] };
  })(...arguments)`, [sub, src]);
  assert.ok(r.ok, r.error);
  const { text, order, slices, args } = r.value;
  assert.ok(slices > 1, `answered in ${slices} slices`);
  assert.deepEqual(order, ['align', 'source']);
  // The same list as the command line gives for the same arguments, record for record.
  const cmd = spawnSync(path.join(buildDir, 'src', 'app', 'lintora-cmd'), ['kv_run_align'], { input: args, maxBuffer: 1 << 30 });
  assert.equal(cmd.status, 0, String(cmd.stderr));
  const want = JSON.parse(String(cmd.stdout));
  assert.equal(want.length, 4000);
  assert.equal(text, JSON.stringify(want));
  return r.value;
}

test('a large list reaches the page in slices as the same list, and the next call answers after it', async () => {
  const { via, onWindow } = await largeListCheck(app.session, path.join(files, 'sliced'));
  // both ways through the answer folder, its functions no longer on the window
  assert.deepEqual(via, { align: 'file', parse: 'file', alignArgs: 'file' });
  assert.deepEqual(onWindow, ['undefined', 'undefined']);
});

test('without the web process extension or its folder large answers travel as messages, and the folder goes with the program', async () => {
  const runtime = tempDir('lintora-runtime-');
  const folders = () => fs.readdirSync(runtime).filter((n) => n.startsWith('lintora-answers-'));
  try {
    const other = await launchApp('long-check-files', { env: { XDG_RUNTIME_DIR: runtime } });
    try {
      await largeListCheck(other.session, path.join(files, 'runtime'));
      assert.equal(folders().length, 1);
      // every answer taken: nothing left behind in the folder
      assert.deepEqual(fs.readdirSync(path.join(runtime, folders()[0])), []);
      // the folder gone from under the program: the same answers come as messages
      fs.rmSync(path.join(runtime, folders()[0]), { recursive: true });
      const { via } = await largeListCheck(other.session, path.join(files, 'folder-gone'));
      assert.deepEqual(via, { align: 'message', parse: 'message', alignArgs: 'message' });
    } finally {
      await other.quit();
    }
    assert.deepEqual(folders(), []);
    const plain = await launchApp('long-check-messages', { env: { LINTORA_NO_WEB_EXTENSION: '1', XDG_RUNTIME_DIR: runtime } });
    try {
      const { via } = await largeListCheck(plain.session, path.join(files, 'messages'));
      assert.deepEqual(via, { align: 'message', parse: 'message', alignArgs: 'message' });
      assert.deepEqual(folders(), []);
    } finally {
      await plain.quit();
    }
  } finally {
    fs.rmSync(runtime, { recursive: true, force: true });
  }
});
