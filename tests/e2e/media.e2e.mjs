// The programme's media in the real window: found by base name, a line played and stopped inside
// its span, loop, speed, the differing span, the stall watchdog, silence flags, the cached waveform,
// and the message when H.264/AAC cannot be decoded. The media are made here with ffmpeg.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { launchApp, tempDir } from './lib/app.mjs';

let app;
let files;
const SUB = () => path.join(files, 'ep01.srt');
const SRC = () => path.join(files, 'ep01.txt');

// Sound: tone 0–1 s, silence 1–2 s, tone 2–4 s, silence 4–6 s, tone 6–9 s (no line there).
const SILENCE = "volume=enable='between(t,1,2)+between(t,4,6)':volume=0";

function makeProgramme(dir) {
  fs.writeFileSync(path.join(dir, 'ep01.srt'), [
    '1', '00:00:00,000 --> 00:00:01,000', '今天我们来聊一聊', '',
    '2', '00:00:01,100 --> 00:00:01,900', '谢谢观看', '',
    '3', '00:00:02,000 --> 00:00:04,000', '天汽很好', '', ''].join('\n'));
  fs.writeFileSync(path.join(dir, 'ep01.txt'), '今天我们来聊一聊。天气很好。\n');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', 'testsrc2=size=640x360:rate=25:duration=9',
    '-f', 'lavfi', '-i', 'sine=frequency=440:duration=9', '-af', SILENCE,
    '-c:v', 'libx264', '-preset', 'ultrafast', '-g', '25', '-c:a', 'aac', '-shortest',
    path.join(dir, 'ep01.mp4')]);
}

// Every plugin but libav's, for a GStreamer that cannot decode H.264 or AAC.
function pluginsWithoutLibav(dir) {
  const from = execFileSync('pkg-config', ['--variable=pluginsdir', 'gstreamer-1.0']).toString().trim();
  const to = path.join(dir, 'plugins');
  fs.mkdirSync(to);
  for (const f of fs.readdirSync(from)) if (f.endsWith('.so') && f !== 'libgstlibav.so') fs.symlinkSync(path.join(from, f), path.join(to, f));
  return { GST_PLUGIN_SYSTEM_PATH_1_0: to, GST_REGISTRY_1_0: path.join(dir, 'registry.bin') };
}

before(async () => {
  files = tempDir('lintora-media-');
  makeProgramme(files);
  app = await launchApp('media');
});

after(async () => {
  await app?.quit();
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

const s = () => app.session;
const media = (expr) => s().execute(`const m = window.__KV_MEDIA__; return (${expr});`);

async function check(a = app) {
  await a.openProgramme(SUB(), SRC());
  await a.session.click('#btn-run');
  await a.session.waitForScript("document.querySelectorAll('#list .row').length === 3 && !document.getElementById('btn-run').disabled",
    { timeout: 60000 });
}

// How far past its end a stop may land here: the window tests run beside other builds on a small
// machine, so they check that the play ends at its line's end, not how precisely (the benchmark
// prints the overshoot).
const LATE_MS = 300;

// Plays with fn and waits for the stop; the stop's position and span.
async function playAndStop(fn) {
  await s().execute('window.__KV_MEDIA__.stats.lastStop = null; return true;');
  await s().execute(`window.__KV_MEDIA__.${fn}; return true;`);
  return s().waitFor(() => media('m.stats.lastStop'), { timeout: 20000, message: 'the line to stop' });
}

test('media found by base name, silence flags on the row and in the list, the strip drawn', async () => {
  await check();
  await s().waitForScript("!document.getElementById('media-bar').hidden");
  await s().waitForScript("document.getElementById('md-name').textContent.startsWith('ep01.mp4')");
  await s().waitForScript('window.__KV_MEDIA__.state.peaks.done', { timeout: 30000 });
  await s().waitForScript("!document.getElementById('md-flags').hidden", { timeout: 20000 });
  assert.equal(await s().text('#md-flags-sum'), '声音检查：1 条字幕此处几乎无声 · 1 段有声音但没有字幕');
  const items = await s().execute("return [...document.querySelectorAll('#md-flag-list li')].map((li) => li.textContent);");
  assert.deepEqual(items, ['第 2 条 00:01.1：此处几乎无声（可能是识别臆造）', '00:06.0–00:09.0：有声音但没有字幕']);
  // The flag sits on the second row only, and every row on show has its small waveform.
  await s().setWindowRect({ width: 1600, height: 1000 });
  await s().execute("document.getElementById('list').scrollIntoView({ block: 'center' }); return true;");
  await s().waitForScript("document.querySelectorAll('#list .row canvas.md-mini').length === 3");
  const flags = await s().execute(`return [...document.querySelectorAll('#list .row')].map((r) =>
    r.querySelector('.md-row-flag')?.textContent ?? '');`);
  assert.deepEqual(flags, ['', '此处几乎无声（可能是识别臆造）', '']);
  // The page was handed an address inside the private folder, not the file's own path.
  const src = await media("m.element().currentSrc || m.element().src");
  assert.match(src, /^file:\/\/\/.+\/lintora-media-\d+-[^/]+\/[0-9a-f]{32}\.mp4$/);
  assert.ok(!src.includes(files), src);
  // The strip has drawn pixels.
  const inked = await s().execute(`const c = document.getElementById('md-overview');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0; for (let i = 3; i < d.length; i += 4) if (d[i]) n++; return n;`);
  assert.ok(inked > 100, `overview pixels ${inked}`);
  for (const [w, h, tag] of [[900, 620, 'min'], [1600, 1000, 'large']]) {
    await s().setWindowRect({ width: w, height: h });
    await s().execute("document.getElementById('media-bar').scrollIntoView({ block: 'start' }); return true;");
    await new Promise((r) => setTimeout(r, 400));
    await app.screenshot(`player-${tag}`);
  }
});

test('a line plays from its lead-in and stops within its span; the row time and Ctrl+P play it', async () => {
  const stop = await playAndStop('playRow(2)');
  assert.deepEqual(stop.span, { from: 1800, to: 4000, loop: false });
  assert.ok(stop.at >= 3950 && stop.at <= 4000 + LATE_MS, `stopped at ${stop.at}`);
  assert.equal(await media('m.playing()'), false);
  // A click on the first row's time plays the first line.
  const byClick = await playAndStop("element().ownerDocument.querySelector('#list .row .c-time').click()");
  assert.deepEqual(byClick.span, { from: 0, to: 1000, loop: false });
  // Ctrl+P works while a corrected text is being edited.
  await s().execute("document.querySelector('#list .row textarea.fix').focus(); return true;");
  const byKey = await playAndStop(`element().ownerDocument.activeElement.dispatchEvent(new KeyboardEvent('keydown',
    { key: 'p', ctrlKey: true, bubbles: true, cancelable: true }))`);
  assert.ok(byKey.at >= byKey.span.to - 50 && byKey.at <= byKey.span.to + LATE_MS, `stopped ${byKey.at - byKey.span.to} ms from the end`);
});

test('speed keeps the pitch; loop repeats the line; the differing span alone', async () => {
  await s().execute(`document.activeElement.blur?.();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: '.', ctrlKey: true, bubbles: true }));
    document.dispatchEvent(new KeyboardEvent('keydown', { key: '.', ctrlKey: true, bubbles: true })); return true;`);
  assert.equal(await media('m.element().playbackRate'), 1.5);
  assert.equal(await media('m.element().preservesPitch'), true);
  assert.equal(await s().execute("return document.getElementById('md-speed').value;"), '1.5');
  // 天汽很好 against 天气很好: the second of four characters over 2–4 s, 0.3 s either side.
  const diff = await playAndStop('playDiff(2)');
  assert.deepEqual(diff.span, { from: 2200, to: 3300, loop: false });
  assert.ok(diff.at >= 3250 && diff.at <= 3300 + LATE_MS, `stopped at ${diff.at}`);
  await s().execute("document.getElementById('md-speed').value = '1'; document.getElementById('md-speed').dispatchEvent(new Event('change')); return true;");

  await s().execute("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'l', ctrlKey: true, bubbles: true })); return true;");
  assert.equal(await s().execute("return document.getElementById('md-loop').checked;"), true);
  const loops = await media('m.stats.loops');
  await s().execute('window.__KV_MEDIA__.stats.lastStop = null; window.__KV_MEDIA__.playRow(0); return true;');
  try {
    // A one-second line, looped: it goes back to its start and never stops by itself.
    await s().waitFor(async () => (await media('m.stats.loops')) >= loops + 2, { timeout: 15000, message: 'two loops' });
    assert.equal(await media('m.playing() || m.state.loop'), true);
    assert.equal(await media('m.stats.lastStop'), null);
  } finally {
    await media('m.stop()');
  }
  await s().execute("document.getElementById('md-loop').click(); return true;");
});

test('the watchdog reloads after a lost seek and a play that never starts, and the line still plays', async () => {
  for (const kind of ['seek', 'play']) {
    const before = await media('({ stalls: m.stats.stalls, recovered: m.stats.recovered })');
    await s().execute(`window.__KV_MEDIA__.injectStall('${kind}'); return true;`);
    const stop = await playAndStop('playRow(0)');
    // The line was played to its end after the reload (the stop's precision is the benchmark's matter).
    assert.ok(stop.at >= 950 && stop.at <= 1000 + 3 * LATE_MS, `${kind}: stopped at ${stop.at}`);
    assert.deepEqual(await media('({ stalls: m.stats.stalls, recovered: m.stats.recovered })'),
      { stalls: before.stalls + 1, recovered: before.recovered + 1 }, kind);
  }
});

test('a second open draws the cached waveform', async () => {
  await app.restart();
  await check();
  await s().waitForScript('window.__KV_MEDIA__.state.peaks.done', { timeout: 30000 });
  assert.equal(await media('m.state.peaks.cached'), true);
  assert.equal(await s().text('#md-status'), '波形（已缓存）');
});

test('without libav the page says what to install', async () => {
  const env = pluginsWithoutLibav(files);
  const bare = await launchApp('media-nolibav', { env });
  try {
    await check(bare);
    await bare.session.waitForScript("!document.getElementById('md-msg').hidden", { timeout: 30000 });
    assert.equal(await bare.session.text('#md-msg'), '无法播放 H.264/AAC：请安装 gstreamer1.0-libav');
    assert.equal(await bare.session.execute("return document.getElementById('md-play').disabled;"), true);
    await bare.session.setWindowRect({ width: 900, height: 620 });
    await bare.session.execute("document.getElementById('media-bar').scrollIntoView({ block: 'start' }); return true;");
    await new Promise((r) => setTimeout(r, 400));
    await bare.screenshot('missing-codec');
  } finally {
    await bare.quit();
  }
});
