// The window says what it works on and what happened: the title and every step name the subtitle file
// (with its place in the batch) and the script; a script that does not belong is said so after the
// check and in step 2; export messages name the file written and go when the step or file changes; a
// drop on the export step goes where it belongs; notices stay with their step; system errors in Chinese.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchApp, tempDir, repoRoot } from './lib/app.mjs';

let app;
let files;
const s = () => app.session;
const SHOTS = process.env.LINTORA_SCREENS_DIR || '';
const f = (name) => path.join(files, name);
const shown = (id) => s().execute('return !document.getElementById(arguments[0]).hidden;', [id]);
const text = (id) => s().execute('return document.getElementById(arguments[0]).textContent;', [id]);

const COOKING = ['欢迎收看今天的美食节目', '这道红烧肉要先焯水去掉血沫', '再放冰糖小火炒出糖色', '五花肉下锅翻炒均匀上色',
  '加入生抽老抽和料酒', '倒入开水没过肉块', '大火烧开转小火炖一个小时', '最后大火收汁就可以出锅了',
  '撒上葱花更加好看', '这道菜肥而不腻入口即化', '喜欢的朋友可以在家试试', '我们下期再见'];

// The program's own windows' titles, as the window manager reads them.
function windowTitles() {
  const pid = execFileSync('pgrep', ['-P', String(app.driver.proc.pid), '-x', 'lintora'], { encoding: 'utf8' }).trim().split('\n')[0];
  let ids = [];
  try {
    ids = execFileSync('xdotool', ['search', '--pid', pid], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch (_) {
    return [];
  }
  return ids.map((id) => {
    try {
      const out = execFileSync('xprop', ['-id', id, '_NET_WM_NAME'], { encoding: 'utf8' });
      const m = out.match(/= "(.*)"\s*$/);
      return m ? JSON.parse(`"${m[1]}"`) : '';
    } catch (_) {
      return '';
    }
  }).filter(Boolean);
}

// Screenshots at the smallest window and a large one, copied where the notes point when asked.
async function shots(step) {
  for (const [w, h] of [[900, 620], [1600, 1000]]) {
    await s().setWindowRect({ width: w, height: h });
    await s().waitForScript(`Math.abs(window.outerWidth - ${w}) < 40 && Math.abs(window.outerHeight - ${h}) < 80`, { timeout: 5000 })
      .catch(() => {});
    await new Promise((r) => setTimeout(r, 600));
    const file = await app.screenshot(`${step}-${w}x${h}`);
    if (SHOTS && typeof file === 'string') fs.copyFileSync(file, path.join(SHOTS, path.basename(file)));
  }
  await s().setWindowRect({ width: 1280, height: 860 });
}

async function check() {
  await s().click('#btn-run');
  await s().waitForScript(`!document.getElementById('btn-run').disabled && document.querySelectorAll('#list .row').length > 0`,
    { timeout: 60000 });
}

before(async () => {
  files = tempDir('lintora-names-');
  for (const n of ['ep01.srt', 'ep01.txt']) fs.copyFileSync(path.join(repoRoot, 'tests/data/check/pair', n), f(n));
  fs.writeFileSync(f('cooking.srt'), COOKING.map((t, i) =>
    `${i + 1}\n00:00:${String(i * 2 + 1).padStart(2, '0')},000 --> 00:00:${String(i * 2 + 2).padStart(2, '0')},000\n${t}\n`).join('\n'));
  app = await launchApp('worknames');
  await s().setWindowRect({ width: 1280, height: 860 });
});

after(async () => {
  await app?.quit();
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

test('the title and every step name the subtitle file with its place in the batch, and the script', async () => {
  assert.equal(await shown('work-names'), false, 'nothing loaded, nothing named');
  await app.stubDialogs({ open: [[f('ep01.srt'), f('cooking.srt')], [f('ep01.txt')]] });
  await s().click('#sub-drop');
  await s().waitForScript("!document.getElementById('sub-next').disabled", { timeout: 30000 });
  assert.equal(await text('work-names'), '字幕：ep01.srt（1/2）');
  assert.equal(await s().title(), 'ep01.srt（1/2） — 砚川·校对字幕');
  await s().click('#sub-next');
  await s().click('#src-drop');
  await s().waitForScript("!document.getElementById('src-next').disabled", { timeout: 30000 });
  assert.equal(await text('work-names'), '字幕：ep01.srt（1/2）　·　原文：ep01.txt');
  assert.equal(await shown('src-fit'), false, 'the script fits the subtitles');
  await s().click('#src-next');
  await s().execute("document.querySelector('#batch-bar [data-k=\"1\"]').click(); return true;");
  await s().waitForScript("document.getElementById('work-names').textContent.startsWith('字幕：cooking.srt（2/2）')");
  const expected = 'cooking.srt（2/2） · ep01.txt — 砚川·校对字幕';
  assert.equal(await s().title(), expected);
  await s().waitFor(async () => windowTitles().includes(expected), { timeout: 5000, message: `window title ${expected}: ${windowTitles()}` });
  await shots('names');
});

test('a script that does not belong: the check says so, and the review opens all the same', async () => {
  await check();
  assert.equal(await shown('pair-notice'), true);
  assert.match(await text('pair-notice'), /^只有 \d\/12 行在原文中找到：原文可能不是这份字幕的稿子$/);
  assert.equal(await s().execute("return document.querySelectorAll('#list .row').length > 0;"), true);
  await shots('wrong-pair');
  // The file that belongs: no notice.
  await s().execute("document.querySelector('#batch-bar [data-k=\"0\"]').click(); return true;");
  await check();
  assert.equal(await shown('pair-notice'), false);
  // The line is each file's own as the batch is switched.
  await s().execute("document.querySelector('#batch-bar [data-k=\"1\"]').click(); return true;");
  await s().waitForScript("!document.getElementById('pair-notice').hidden");
  await s().execute("document.querySelector('#batch-bar [data-k=\"0\"]').click(); return true;");
  await s().waitForScript("document.getElementById('pair-notice').hidden");
});

test('a new subtitle file that does not belong to the loaded script is named in step 2', async () => {
  await s().click('#al-prev');
  await s().click('#src-prev');
  await app.stubDialogs({ open: [[f('cooking.srt')]] });
  await s().click('#sub-drop');
  await s().waitForScript("document.getElementById('sub-count').textContent === '12 条'", { timeout: 30000 });
  await s().click('#sub-next');
  assert.equal(await shown('src-fit'), true);
  assert.match(await text('src-fit'), /^新导入的字幕 cooking\.srt 与已载入的原文 ep01\.txt 几乎对不上（仅 \d+% 的字词相同）：请导入这份字幕的原文$/);
  await shots('step2-does-not-belong');
});

test('messages: the notice stays with its step, exports name the file chosen, a drop on step 4 goes where it belongs', async () => {
  await s().click('#src-prev');
  await app.dragDrop('drop', [f('ep01.srt'), f('ep01.txt')]);
  await s().waitForScript("document.getElementById('sub-count').textContent === '8 条' || document.getElementById('sub-count').textContent.endsWith('条') && !document.getElementById('drop-notice').hidden", { timeout: 15000 });
  assert.match(await text('drop-notice'), /^已按内容分开导入 · 字幕：ep01\.srt；原文：ep01\.txt$/);
  await s().click('#sub-next');
  assert.equal(await shown('drop-notice'), false, 'the notice of step 1 goes with it');
  await s().click('#src-next');
  await check();
  await s().click('#al-next');

  const chosen = f('选定的名字.html');
  await app.stubDialogs({ save: [chosen, f('no-such-folder/报告.csv')] });
  await s().click('#btn-export-pro');
  await s().waitForScript("!document.getElementById('export-result').hidden", { timeout: 15000 });
  assert.equal(await text('export-result'), `已导出专业校对报告：${chosen}`);
  assert.ok(fs.existsSync(chosen));
  await s().click('#ex-prev');
  await s().click('#al-next');
  assert.equal(await shown('export-result'), false, 'the message of an earlier visit is gone');

  await s().click('#btn-export-csv');
  await s().waitForScript("document.getElementById('export-result').classList.contains('err')", { timeout: 15000 });
  assert.match(await text('export-result'), /^导出失败：.*文件不存在（报告\.csv）\n详情：.*No such file or directory/);

  await app.dragDrop('drop', [f('cooking.srt')]);
  await s().waitForScript("document.getElementById('sub-count').textContent === '12 条'", { timeout: 15000 });
  assert.equal(await s().execute("return document.querySelector('#steps .step.active').dataset.step;"), '3');
  assert.equal(await shown('drop-notice'), true);
  assert.equal(await text('drop-notice'), '已导入字幕：cooking.srt，请重新校对');
  await app.screenshot('drop-on-export-step');
});
