// The window's export and lintora-check write the same bytes for the same inputs and settings: the
// corrected subtitle file, the CSV report and the HTML report, for an SRT with CR LF line ends, an ASS
// file with styles and override tags and a GBK file, under each subtitle punctuation policy.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { launchApp, tempDir, repoRoot, buildDir } from './lib/app.mjs';

const data = path.join(repoRoot, 'tests', 'data', 'same_output');
const checkBinary = path.join(buildDir, 'src', 'check', 'lintora-check');
const CASES = [
  { name: 'crlf', sub: 'crlf.srt', ext: 'srt' },
  { name: 'styled', sub: 'styled.ass', ext: 'ass' },
  { name: 'gbk', sub: 'gbk.srt', ext: 'srt' },
];
const POLICIES = ['keep', 'source', 'space'];
const out = tempDir('lintora-same-output-');
let app = null;

after(async () => {
  await app?.quit();
});

// The report's time stamp is the moment it was written: the one part that may differ.
const withoutTime = (html) => html.replace(/生成时间：<b>[^<]*<\/b>/, '生成时间：<b>T</b>').replace(/生成于 [^<]*</, '生成于 T<');

async function resultText() {
  return app.session.execute("return document.getElementById('export-result').textContent;");
}

async function exportFrom(button, file, done) {
  await app.session.execute("document.getElementById('export-result').textContent = ''; return true;");
  await app.stubDialogs({ save: [file] });
  await app.session.click(button);
  await app.session.waitFor(async () => (await resultText()).startsWith(done), { timeout: 30000, message: button });
}

for (const c of CASES) {
  for (const policy of POLICIES) {
    test(`${c.name} under ${policy}: the window and lintora-check write the same files`, async () => {
      const dir = path.join(out, `${c.name}-${policy}`);
      const win = path.join(dir, 'window');
      fs.mkdirSync(win, { recursive: true });
      await app?.quit();
      app = await launchApp(`same-output-${c.name}-${policy}`);
      const s = app.session;
      await s.execute(`localStorage.setItem('kv-punct-policy', arguments[0]);
        document.getElementById('opt-punct-policy').value = arguments[0]; return true;`, [policy]);
      await app.openProgramme(path.join(data, c.sub), path.join(data, `${c.name}.txt`));
      await s.click('#btn-run');
      await s.waitForScript("!document.getElementById('al-next').disabled && !document.getElementById('btn-run').disabled",
        { timeout: 60000 });
      await s.click('#al-next');
      const sub = path.join(win, `${c.name}.${c.ext}`);
      const csv = path.join(win, 'report.csv');
      const html = path.join(win, 'report.html');
      await exportFrom('#btn-export-sub', sub, '已导出修正后字幕');
      await exportFrom('#btn-export-csv', csv, '已导出校对报告');
      await exportFrom('#btn-export-pro', html, '已导出专业校对报告');
      if (c.name === 'crlf' && policy === 'source') await app.screenshot('exported');

      const cli = path.join(dir, 'check');
      try {
        execFileSync(checkBinary, [path.join(data, c.sub), '--script', path.join(data, `${c.name}.txt`), '--punct', policy,
          '--out', cli, '--report', 'csv,html', '--quiet', '--jobs', '1']);
      } catch (err) {
        assert.equal(err.status, 1, String(err.stderr));  // 1: items need review, the files are written
      }
      assert.deepEqual(fs.readFileSync(sub), fs.readFileSync(path.join(cli, `${c.name}.${c.ext}`)), 'corrected file');
      assert.deepEqual(fs.readFileSync(csv), fs.readFileSync(path.join(cli, `${c.name}_校对报告.csv`)), 'CSV report');
      assert.equal(withoutTime(fs.readFileSync(html, 'utf8')),
        withoutTime(fs.readFileSync(path.join(cli, `${c.name}_专业校对报告.html`), 'utf8')), 'HTML report');
    });
  }
}
