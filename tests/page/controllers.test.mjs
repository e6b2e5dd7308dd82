// The controllers wired by main.js on the real markup: index.html in jsdom, the shell replaced by canned
// answers, one run driven through import, review and export as a user would click it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { JSDOM } from 'jsdom';

const html = readFileSync(new URL('../../page/index.html', import.meta.url), 'utf8');
const dom = new JSDOM(html, { url: 'http://localhost/' });
const { window } = dom;
const { document } = window;
const $ = (id) => document.getElementById(id);

const SUBS = {
  '/in/a.srt': [
    { index: 1, start_ms: 0, end_ms: 1500, text: '今天天器很好' },
    { index: 2, start_ms: 1500, end_ms: 3000, text: '我门去公园' },
    { index: 3, start_ms: 3000, end_ms: 4200, text: '<b>片尾</b>' },
  ],
  '/in/b.srt': [{ index: 1, start_ms: 0, end_ms: 900, text: '第二个文件' }],
};
const SOURCE = '今天天气很好。我们去公园。';
// Differences are placed by UTF-8 byte offsets: "器" and "气" start 9 bytes in, "门" and "们" 3 bytes in.
const RESULTS = [
  { index: 1, matched: true, confidence: 0.95, source_text: '今天天气很好', corrected_text: '今天天气很好', note: '',
    diffs: [{ diff_type: 'replace', sub_char: '器', src_char: '气', hint: '同音', pos_sub: 9, pos_src: 9 }] },
  { index: 2, matched: true, confidence: 0.6, source_text: '我们去公园', corrected_text: '我们去公园', note: '',
    diffs: [{ diff_type: 'replace', sub_char: '门', src_char: '们', hint: '', pos_sub: 3, pos_src: 3 }] },
  { index: 3, matched: false, confidence: 0, source_text: '', corrected_text: '<b>片尾</b>', note: '', diffs: [] },
];

// The shell's script interface with canned answers; a failure is its message text, as the real shell gives it.
const shell = {
  calls: [],
  fail: new Map(),
  opens: [],
  saves: [],
  listeners: new Map(),
  answers: {
    kv_app_version: () => '0.9.1',
    kv_parse_subtitle: ({ path }) => {
      if (path.endsWith('pic.srt')) throw '不是字幕文件：pic.srt 看起来是二进制文件';
      if (path.endsWith('稿.txt')) return { subtitles: [{ index: 1, start_ms: 0, end_ms: 0, text: SOURCE.repeat(4) }], format: 'TXT(纯文本)', encoding: 'UTF-8', warning: '' };
      return { subtitles: SUBS[path], format: 'SRT', encoding: 'UTF-8', warning: '' };
    },
    kv_parse_source: ({ path }) => ({ text: path === '/in/other.txt' ? `${SOURCE}再见。` : SOURCE, encoding: 'GBK/GB18030', chars: 12 }),
    // The review library's answer: the results as the rules left them and the confident rows applied.
    kv_run_review: ({ subtitles }) => {
      for (const fn of shell.listeners.get('align-progress') || []) fn({ payload: { done: 1, total: subtitles.length } });
      const results = subtitles.map((s, i) => structuredClone(RESULTS[i] ?? { ...RESULTS[2], index: s.index }));
      const applied = results.flatMap((r, k) => (r.matched && r.confidence >= 0.8 && r.diffs.length ? [k] : []));
      return { results, applied, counts: { applied: applied.length, matched: results.filter((r) => r.matched).length,
        diff: results.filter((r) => r.diffs.length).length }, groups: [], unplaced: [], unread: [] };
    },
    kv_review_lists: () => ({ groups: [], unplaced: [], unread: [], extraRows: [] }),
    kv_history_add: () => null,
    kv_history_list: () => [{ id: 'h1', time: '2026-01-02 03:04:05', sub_name: '旧.srt', format: 'SRT', sub_count: 3,
      source_name: '旧.txt', source_chars: 12, diff_count: 2, applied_count: 1 }],
    // A stored run as the page saves it: the second row was left unticked, so it keeps its subtitle text.
    kv_history_load: () => ({ id: 'h1', sub_name: '旧.srt', format: 'SRT', source_name: '旧.txt', source_chars: 12,
      source: SOURCE, subs: SUBS['/in/a.srt'],
      results: structuredClone(RESULTS).map((r, i) => (i === 1 ? { ...r, corrected_text: SUBS['/in/a.srt'][1].text } : r)) }),
    kv_apply_corrections: ({ subtitles, results, appliedIndices }) => subtitles.map((s, i) =>
      (appliedIndices.includes(s.index) ? { ...s, text: results[i].corrected_text } : s)),
    kv_export_subtitle: () => null,
    kv_subtitle_layout: () => ({ format: 'SRT', encoding: 'GBK/GB18030', line_end: 'CRLF' }),
  },
  invoke(name, args) {
    shell.calls.push({ name, args: structuredClone(args) });
    if (shell.fail.has(name)) return Promise.reject(shell.fail.get(name));
    const answer = shell.answers[name];
    if (!answer) return Promise.reject(`未知命令：${name}`);
    try {
      return Promise.resolve(answer(args));
    } catch (err) {
      return Promise.reject(err);
    }
  },
  listen(event, fn) {
    if (!shell.listeners.has(event)) shell.listeners.set(event, new Set());
    shell.listeners.get(event).add(fn);
    return Promise.resolve(() => shell.listeners.get(event).delete(fn));
  },
  dialog: {
    open: () => Promise.resolve(shell.opens.shift() ?? null),
    save: () => Promise.resolve(shell.saves.shift() ?? null),
  },
  // Every handler hears every drop, as in the real shell.
  dropHandlers: [],
  onDragDropEvent(fn) { shell.dropHandlers.push(fn); },
  drop(ev) { for (const fn of shell.dropHandlers) fn(ev); },
  called: (name) => shell.calls.filter((c) => c.name === name),
};

const alerts = [];
const confirms = [];
let confirmAnswer = true;
const realSetTimeout = globalThis.setTimeout;
const laterTimers = [];

before(async () => {
  Object.assign(globalThis, {
    window, document, localStorage: window.localStorage, sessionStorage: window.sessionStorage,
    __KV_SHELL__: shell,
    // The silent update check 4 s after start is kept, not run: the test does not wait for it.
    setTimeout: (fn, ms, ...rest) => (ms >= 1000 ? laterTimers.push(fn) : realSetTimeout(fn, ms, ...rest)),
  });
  await import('../../page/main.js');
  await until(() => $('ver-tag').title === '点击查看最新版本日志');
  answerDialogs();
});

// Answers the page's own dialogs as they open: a message is noted in alerts and closed, a question
// noted in confirms and answered with confirmAnswer (its confirming button, or Esc).
function answerDialogs() {
  new window.MutationObserver(() => {
    const mask = $('ask-modal');
    // Each answer closes the dialog (or shows the next one waiting).
    for (let n = 0; mask && !mask.hidden && n < 10; n++) {
      const buttons = [...mask.querySelectorAll('#ask-actions button')];
      const text = $('ask-msg').textContent;
      if (buttons.length === 1) {
        alerts.push(text);
        buttons[0].click();
      } else {
        confirms.push(text);
        if (confirmAnswer) mask.querySelector('#ask-actions .primary, #ask-actions .danger').click();
        else document.activeElement.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      }
    }
  }).observe(document.body, { attributes: true, attributeFilter: ['hidden'], subtree: true, childList: true });
}

const tick = () => new Promise((r) => realSetTimeout(r, 0));

after(() => {
  globalThis.setTimeout = realSetTimeout;
  window.close();
});

async function until(cond, what = String(cond)) {
  for (let i = 0; i < 200; i++) {
    if (cond()) return;
    await new Promise((r) => realSetTimeout(r, 5));
  }
  assert.fail(`timed out waiting for ${what}`);
}

// Lets the page's pending work (an awaited question with nothing at stake) run.
const settle = () => new Promise((r) => realSetTimeout(r, 30));

const shown = (id) => !$(id).hidden;
const rows = () => [...document.querySelectorAll('#list .row')];
const fire = (el, type) => el.dispatchEvent(new window.Event(type, { bubbles: true }));

test('start: the version tag, and the silent update check scheduled', () => {
  assert.equal($('ver-tag').textContent, 'v0.9.1');
  assert.equal(laterTimers.length, 1);
  assert.ok(shown('panel-1'));
});

test('import: subtitles and source through the pickers, forward buttons follow', async () => {
  assert.equal($('sub-next').disabled, true);
  shell.opens.push(['/in/a.srt']);
  $('sub-drop').click();
  await until(() => shown('sub-info'));
  assert.deepEqual(shell.called('kv_parse_subtitle').map((c) => c.args.path), ['/in/a.srt']);
  assert.deepEqual([$('sub-format').textContent, $('sub-encoding').textContent, $('sub-count').textContent],
    ['SRT', 'UTF-8', '3 条']);
  assert.equal($('sub-next').disabled, false);
  $('sub-next').click();
  assert.ok(shown('panel-2') && !shown('panel-1'));

  shell.opens.push('/in/src.txt');
  $('src-drop').click();
  await until(() => shown('src-info'));
  assert.deepEqual([$('src-encoding').textContent, $('src-count').textContent], ['GBK/GB18030', '12 字符']);
  $('src-next').click();
  assert.ok(shown('panel-3'));
});

test('check: the run fills the list, ticks the confident correction and saves the history', async () => {
  $('btn-run').click();
  await until(() => shown('stats'));
  const [run] = shell.called('kv_run_review');
  assert.equal(run.args.source, SOURCE);
  assert.deepEqual(run.args.subtitles, SUBS['/in/a.srt']);
  assert.deepEqual(run.args.opts, { mode: 'robust' });
  assert.deepEqual(run.args.review, { policy: 'keep', flag_punct: true, high: false, preset: '通用', dict: [] });

  assert.equal(rows().length, 3);
  assert.deepEqual(rows().map((r) => r.querySelector('.conf-chip').textContent), ['高置信', '中置信', '未匹配']);
  assert.deepEqual(rows().map((r) => r.querySelector('input.ap').checked), [true, false, false]);
  assert.equal(rows()[2].querySelector('input.ap').disabled, true);
  // The difference is marked in the subtitle and the source; file text is shown as text, never as markup.
  assert.equal(rows()[0].querySelector('.c-sub .diff-r').textContent, '器');
  assert.equal(rows()[0].querySelector('.c-src .diff-r').textContent, '气');
  assert.equal(rows()[2].querySelector('.c-fix').textContent.includes('<b>片尾</b>'), true);
  assert.equal(document.querySelector('#list b'), null);
  assert.deepEqual(['st-total', 'st-matched', 'st-diff', 'st-applied'].map((id) => $(id).textContent), ['3', '2', '2', '1']);
  assert.ok(shown('btn-apply-high') && shown('qk-bar'));
  assert.equal($('al-next').disabled, false);
  assert.equal($('btn-run').disabled, false);

  await until(() => shell.called('kv_history_add').length === 1);
  const { record } = shell.called('kv_history_add')[0].args;
  assert.deepEqual([record.sub_name, record.source_name, record.sub_count, record.diff_count, record.applied_count],
    ['a.srt', 'src.txt', 3, 2, 1]);
});

test('review: a tick and an edit change the applied set and the figures', () => {
  const tick = rows()[1].querySelector('input.ap');
  tick.checked = true;
  fire(tick, 'change');
  assert.equal($('st-applied').textContent, '2');
  assert.equal(rows()[1].querySelector('input.ap').checked, true);

  const box = rows()[0].querySelector('textarea.fix');
  box.value = '今天天气真好';
  fire(box, 'input');
  assert.equal($('st-applied').textContent, '2');
});

test('with an edit not exported, every path that would replace the work asks the close question; 继续校对 keeps all', async () => {
  const { state } = await import('../../page/js/workflow/state.js');
  const before = () => ({ name: state.subName, step: state.step, batch: state.batch.length, text: state.results[0].corrected_text });
  const was = before();
  assert.equal(was.text, '今天天气真好');
  shell.answers.kv_scan_folder = () => ['/in/b.srt'];
  const paths = [
    ['a subtitle file picked', () => { shell.opens.push(['/in/b.srt']); $('sub-drop').click(); }],
    ['a script picked', () => { shell.opens.push('/in/other.txt'); $('src-drop').click(); }],
    ['files dropped on the window', () => shell.drop({ type: 'drop', paths: ['/in/b.srt'] })],
    ['a file opened from outside', () => shell.drop({ type: 'open', subtitles: ['/in/b.srt'] })],
    ['a folder import', () => { shell.opens.push('/in/season'); $('btn-scan-folder').click(); }],
    ['a history record', async () => {
      $('btn-history').click();
      await until(() => document.querySelector('#history-list [data-act="recheck"]'));
      document.querySelector('#history-list [data-act="recheck"]').click();
    }],
    ['starting over', () => $('btn-restart').click()],
    ['the brand', () => $('brand').click()],
  ];
  for (const [name, act] of paths) {
    confirms.length = 0;
    const cleared = shell.called('kv_review_state_clear').length;
    await act();
    await until(() => shown('close-modal'), name);
    assert.match($('close-msg').textContent, /^a\.srt 有尚未导出的修改。/, name);
    assert.deepEqual([$('close-cancel').textContent, $('close-discard').textContent, $('close-keep').textContent],
      ['继续校对', '放弃修改', '保留以便恢复'], name);
    assert.equal(confirms.length, 0, `${name}: one question, not two`);
    $('close-cancel').click();
    await settle();
    assert.equal(shown('close-modal'), false, name);
    assert.deepEqual(before(), was, `${name}: nothing replaced`);
    assert.equal(shell.called('kv_review_state_clear').length, cleared, `${name}: nothing kept was deleted`);
  }
  delete shell.answers.kv_scan_folder;
  alerts.length = 0;
  // The record read before the question is not one the later history test loads.
  const kept = shell.calls.filter((c) => c.name !== 'kv_history_load');
  shell.calls.splice(0, shell.calls.length, ...kept);
});

test('keep the work: bulk ticks keep edited rows, 全部忽略 and a new check ask first, leaving the review saves it', async () => {
  const ticks = () => rows().map((r) => r.querySelector('input.ap').checked);
  $('btn-apply-high').click();
  assert.deepEqual(ticks(), [true, true, false]);
  confirms.length = 0;
  confirmAnswer = false;
  $('btn-ignore-all').click();
  await tick();
  assert.deepEqual([confirms.length, ticks()], [1, [true, true, false]]);
  assert.match(confirms[0], /全部忽略会取消 1 处手动修改/);
  const runs = shell.called('kv_run_review').length;
  $('btn-run').click();
  await new Promise((r) => realSetTimeout(r, 20));
  assert.deepEqual([confirms[1], shell.called('kv_run_review').length], ['重新校对会丢弃 1 处手动修改', runs]);
  assert.equal(rows()[0].querySelector('textarea.fix').value, '今天天气真好');
  confirmAnswer = true;

  // Leaving the review replaces the run's history record with what was reviewed.
  const saved = shell.called('kv_history_add');
  $('al-prev').click();
  await until(() => shell.called('kv_history_add').length === saved.length + 1);
  const { record } = shell.called('kv_history_add').at(-1).args;
  assert.equal(record.id, saved.at(-1).args.record.id);
  assert.deepEqual([record.applied_count, record.results[0].corrected_text, record.results[1].corrected_text],
    [2, '今天天气真好', '我们去公园']);
  $('src-next').click();
  assert.ok(shown('panel-3'));
});

test('export step: the summary, the corrected subtitles written, and a native failure shown with its message', async () => {
  $('al-next').click();
  assert.ok(shown('panel-4') && !shown('panel-3'));
  const summary = $('summary').textContent;
  assert.match(summary, /共 3 条字幕，含差异 2 条，已应用修正 2 条。/);
  assert.match(summary, /注意：1 条字幕未在原文中找到对应位置/);

  shell.saves.push('/out/a_已校对.srt');
  $('btn-export-sub').click();
  await until(() => shown('export-result'));
  assert.equal($('export-result').textContent, '已导出修正后字幕：/out/a_已校对.srt');
  assert.equal($('export-result').classList.contains('err'), false);
  assert.deepEqual(shell.called('kv_apply_corrections')[0].args.appliedIndices, [1, 2]);
  const written = shell.called('kv_export_subtitle')[0].args;
  assert.deepEqual([written.path, written.format], ['/out/a_已校对.srt', 'SRT']);
  assert.deepEqual(written.subtitles.map((s) => s.text), ['今天天气真好', '我们去公园', '<b>片尾</b>']);

  shell.fail.set('kv_export_subtitle', '写入失败：磁盘已满 (os error 28)');
  shell.saves.push('/out/b.srt');
  $('btn-export-sub').click();
  await until(() => $('export-result').classList.contains('err'));
  // Said in Chinese with the file's name; the system's own text stays on a detail line.
  assert.equal($('export-result').textContent, '导出失败：写入失败：磁盘已满（b.srt）\n详情：写入失败：磁盘已满 (os error 28)');
  shell.fail.delete('kv_export_subtitle');
});

test('export step: the imported file\'s layout is kept unless unticked; characters GBK cannot hold are asked about', async () => {
  assert.equal($('keep-layout').checked, true);
  await until(() => $('export-layout').textContent !== '');
  assert.equal($('export-layout').textContent, 'SRT · GBK · CRLF');
  assert.equal(shell.called('kv_export_subtitle')[0].args.original_path, '/in/a.srt');

  const plain = shell.answers.kv_export_subtitle;
  shell.answers.kv_export_subtitle = (args) => {
    if (args.original_path && !args.target_encoding) throw '需要确认编码：第 1 条的“𠮷”在 GBK 中没有双字节编码';
    return null;
  };
  shell.saves.push('/out/c.srt');
  $('btn-export-sub').click();
  await until(() => shown('encoding-modal'));
  assert.equal($('encoding-msg').textContent, '需要确认编码：第 1 条的“𠮷”在 GBK 中没有双字节编码');
  $('enc-gb18030').click();
  await until(() => $('export-result').textContent === '已导出修正后字幕：/out/c.srt');
  assert.equal(shown('encoding-modal'), false);
  assert.equal(shell.called('kv_export_subtitle').at(-1).args.target_encoding, 'GB18030');

  // cancelled: nothing written, no message
  const n = shell.called('kv_export_subtitle').length;
  shell.saves.push('/out/d.srt');
  $('btn-export-sub').click();
  await until(() => shown('encoding-modal'));
  $('enc-cancel').click();
  await until(() => !shown('encoding-modal'));
  assert.equal(shell.called('kv_export_subtitle').length, n + 1);
  assert.equal($('export-result').textContent, '已导出修正后字幕：/out/c.srt');

  // the original changed since the import: one line, and the standard writer
  shell.answers.kv_export_subtitle = (args) => {
    if (args.original_path) throw '原文件已变化：第 2 条的编号或时间与导入时不同';
    return null;
  };
  shell.saves.push('/out/e.srt');
  $('btn-export-sub').click();
  await until(() => $('export-result').textContent.startsWith('已导出修正后字幕：/out/e.srt'));
  assert.equal($('export-result').textContent,
    '已导出修正后字幕：/out/e.srt（原文件已变化：第 2 条的编号或时间与导入时不同，已改用标准格式）');
  assert.equal('original_path' in shell.called('kv_export_subtitle').at(-1).args, false);
  shell.answers.kv_export_subtitle = plain;

  // unticked: the old call, remembered in local storage
  $('keep-layout').checked = false;
  fire($('keep-layout'), 'change');
  assert.equal(localStorage.getItem('kv-keep-layout'), '0');
  assert.equal($('export-layout').textContent, 'SRT · UTF-8 · LF');
  shell.saves.push('/out/f.srt');
  $('btn-export-sub').click();
  await until(() => $('export-result').textContent === '已导出修正后字幕：/out/f.srt');
  assert.deepEqual(Object.keys(shell.called('kv_export_subtitle').at(-1).args), ['subtitles', 'path', 'format']);
  $('keep-layout').checked = true;
  fire($('keep-layout'), 'change');
  assert.equal(localStorage.getItem('kv-keep-layout'), '1');
});

test('history: a stored run re-exported lands on the export step with its summary', async () => {
  $('btn-history').click();
  await until(() => document.querySelector('#history-list .hist-row'));
  document.querySelector('#history-list [data-act="reexport"]').click();
  await until(() => shell.called('kv_history_load').length === 1 && shown('history-modal') === false);
  assert.ok(shown('panel-4'));
  assert.match($('summary').textContent, /共 3 条字幕，含差异 2 条，已应用修正 1 条。/);
  assert.deepEqual([$('sub-encoding').textContent, $('st-applied').textContent], ['历史记录', '1']);
  assert.equal(rows().length, 3);
});

test('restart: the workspace empties and step 1 shows', async () => {
  confirmAnswer = false;
  $('btn-restart').click();
  await settle();
  assert.ok(shown('panel-4'));
  confirmAnswer = true;
  $('btn-restart').click();
  await until(() => shown('panel-1'));
  assert.ok(shown('panel-1') && !shown('panel-4'));
  assert.equal(rows().length, 0);
  assert.deepEqual([$('list-empty').textContent, shown('list-empty'), shown('sub-info'), $('sub-next').disabled],
    ['尚未开始校对', true, false, true]);
});

test('batch: switching files shows each file\'s own review state', async () => {
  shell.opens.push(['/in/a.srt', '/in/b.srt']);
  $('sub-drop').click();
  await until(() => shown('batch-bar'));
  assert.equal(document.querySelectorAll('#batch-bar .chip').length, 2);
  $('sub-next').click();
  shell.opens.push('/in/src.txt');
  $('src-drop').click();
  await until(() => $('src-next').disabled === false);
  $('src-next').click();
  $('btn-run').click();
  await until(() => document.querySelector('#batch-bar .chip.done'));
  assert.equal(rows().length, 3);

  document.querySelector('#batch-bar [data-k="1"]').click();
  assert.equal(rows().length, 0);
  assert.deepEqual([$('list-empty').textContent, $('al-next').disabled], ['该文件尚未校对，点击「开始校对」', true]);
  document.querySelector('#batch-bar [data-k="0"]').click();
  assert.equal(rows().length, 3);
  assert.equal($('st-total').textContent, '3');
  assert.equal($('al-next').disabled, false);
});

// What the review shows once an import has replaced what it was made from.
const reviewState = () => ({ rows: rows().length, stats: shown('stats'), tools: shown('btn-apply-high'),
  legend: shown('legend'), exportOff: $('al-next').disabled, checked: document.querySelectorAll('#batch-bar .chip.done').length });
const STALE = { rows: 0, stats: false, tools: false, legend: false, exportOff: true, checked: 0 };

test('importing another source or subtitle batch empties the review until the next check', async () => {
  const checkAgain = async () => {
    $('btn-run').click();
    await until(() => rows().length === 3 && document.querySelector('#batch-bar .chip.done'));
  };
  // Another source: every file's check is stale; the same source again keeps them.
  const parsed = shell.called('kv_parse_source').length;
  $('al-prev').click();
  shell.opens.push('/in/src.txt');
  $('src-drop').click();
  await until(() => shell.called('kv_parse_source').length === parsed + 1);
  $('src-next').click();
  assert.equal(reviewState().rows, 3);
  $('al-prev').click();
  shell.opens.push('/in/other.txt');
  $('src-drop').click();
  await until(() => shell.called('kv_parse_source').length === parsed + 2);
  $('src-next').click();
  assert.deepEqual(reviewState(), STALE);
  assert.equal($('list-empty').textContent, '尚未开始校对');
  await checkAgain();
  // Another subtitle batch, from step 1 and from the folder import on the export step.
  $('al-prev').click();
  $('src-prev').click();
  shell.opens.push(['/in/b.srt', '/in/a.srt']);
  $('sub-drop').click();
  await until(() => document.querySelector('#batch-bar .chip.on')?.title === 'b.srt');
  $('sub-next').click();
  $('src-next').click();
  assert.deepEqual(reviewState(), STALE);
  await until(() => true);
  document.querySelector('#batch-bar [data-k="1"]').click();
  await checkAgain();
  assert.equal($('al-next').disabled, false);
  $('al-next').click();
  assert.ok(shown('panel-4'));
  shell.opens.push('/in/folder');
  shell.answers.kv_scan_folder = () => ['/in/a.srt', '/in/b.srt'];
  $('btn-scan-folder').click();
  await until(() => shown('panel-3'));
  assert.deepEqual(reviewState(), STALE);
  await checkAgain();
});

test('a failing run shows the native message in the list and an alert', async () => {
  shell.fail.set('kv_run_review', '原文为空');
  alerts.length = 0;
  $('btn-run').click();
  await until(() => alerts.length === 1);
  assert.deepEqual([alerts[0], $('list-empty').textContent], ['校对失败：原文为空', '校对失败：原文为空']);
  shell.fail.delete('kv_run_review');
});

test('the brand empties the workspace too, after its own confirmation', async () => {
  assert.ok(shown('panel-3') && shown('batch-bar'));
  confirmAnswer = false;
  $('brand').click();
  await settle();
  assert.ok(shown('panel-3'));
  confirmAnswer = true;
  $('brand').click();
  await until(() => shown('panel-1'));
  assert.ok(shown('panel-1') && !shown('panel-3'));
  assert.deepEqual([rows().length, shown('batch-bar'), shown('stats'), $('al-next').disabled], [0, false, false, true]);
});

const INFO = { name: '砚川·校对字幕', current_version: '0.9.1', latest_version: '0.9.2', has_update: true, build_no: '7',
  stage: 'beta', changelog: [{ version: '0.9.2', date: '2026-12-01', title: '更快', items: ['批量导出'] }] };

test('update: the silent check shows nothing on failure; a cancelled download stays quiet, a failed one says why', async () => {
  shell.fail.set('kv_check_update', '网络异常：timeout');
  laterTimers[0]();
  await until(() => shell.called('kv_check_update').length === 1);
  await new Promise((r) => realSetTimeout(r, 20));
  assert.deepEqual([shown('update-modal'), $('up-err').textContent], [false, '']);

  $('btn-check-update').click();
  await until(() => shown('update-modal'));
  assert.equal($('up-err').textContent, '检查更新失败：网络异常：timeout');
  shell.fail.delete('kv_check_update');

  shell.answers.kv_check_update = () => structuredClone(INFO);
  $('btn-check-update').click();
  await until(() => $('up-title').textContent === '发现新版本');
  assert.equal($('up-info').textContent, '当前 v0.9.1 → 最新 v0.9.2');
  assert.equal($('up-err').textContent, '');
  assert.equal($('ver-tag').textContent, 'v0.9.1');
  assert.ok(shown('update-toast'));

  shell.fail.set('kv_download_update', '已取消下载');
  $('up-go').click();
  await until(() => shell.called('kv_download_update').length === 1 && !$('up-go').disabled);
  assert.deepEqual([$('up-err').textContent, $('up-go').textContent], ['', '立即更新']);
  shell.fail.set('kv_download_update', '下载失败：HTTP 404 Not Found');
  $('up-go').click();
  await until(() => $('up-err').textContent !== '');
  assert.equal($('up-err').textContent, '更新失败：下载失败：HTTP 404 Not Found');
  assert.deepEqual(shell.called('kv_download_update').at(-1).args, { latestVersion: '0.9.2' });
  assert.equal(shell.called('kv_launch_installer').length, 0);
  shell.fail.delete('kv_download_update');
  $('up-later').click();
  assert.equal(shown('update-modal'), false);
});

test('feedback: a native failure is shown as its message, a success is kept in the local list', async () => {
  $('btn-feedback').click();
  assert.ok(shown('feedback-modal'));
  $('fb-content').value = '希望支持更多格式';
  shell.fail.set('kv_feedback', '网络异常：connection refused');
  $('fb-submit').click();
  await until(() => $('fb-err').textContent !== '');
  assert.equal($('fb-err').textContent, '网络异常：无法连接服务器，请检查网络\n详情：网络异常：connection refused');
  shell.fail.delete('kv_feedback');
  shell.answers.kv_feedback = () => ({ ok: true });
  alerts.length = 0;
  $('fb-submit').click();
  await until(() => alerts.length === 1);
  assert.equal(shown('feedback-modal'), false);
  assert.equal(JSON.parse(localStorage.getItem('kv-feedback-history'))[0].content, '希望支持更多格式');
});

test('dictionary: a pair added in the dialog is stored under its key and listed as text', () => {
  $('btn-dict').click();
  assert.ok(shown('dict-modal'));
  $('dict-w-input').value = '<i>云计蒜</i>';
  $('dict-r-input').value = '云计算';
  $('dict-add').click();
  assert.deepEqual(JSON.parse(localStorage.getItem('kv-word-dict')), [['<i>云计蒜</i>', '云计算']]);
  assert.equal(document.querySelector('#dict-list .dict-w').textContent, '<i>云计蒜</i>');
  assert.equal(document.querySelector('#dict-list i'), null);
});

test('files dropped together are sorted into subtitles and the script; a binary file is refused and the good one kept', async () => {
  confirmAnswer = true;
  $('brand').click();
  await tick();
  assert.ok(shown('panel-1'));
  const sources = shell.called('kv_parse_source').length;
  shell.drop({ type: 'drop', paths: ['/in/稿.txt', '/in/a.srt'] });
  await until(() => shown('drop-notice'));
  assert.equal($('drop-notice').textContent, '已按内容分开导入 · 字幕：a.srt；原文：稿.txt');
  assert.equal(shell.called('kv_parse_source').at(-1).args.path, '/in/稿.txt');
  assert.equal(shell.called('kv_parse_source').length, sources + 1);
  assert.equal($('sub-count').textContent, '3 条');

  alerts.length = 0;
  shell.drop({ type: 'drop', paths: ['/in/pic.srt'] });
  await until(() => alerts.length === 1);
  assert.equal(alerts[0], '不是字幕文件：pic.srt 看起来是二进制文件');
  assert.deepEqual([$('sub-count').textContent, $('sub-next').disabled], ['3 条', false]);
});

test('the punctuation policy starts at keeping the subtitle as it is and is kept in local storage', () => {
  const sel = $('opt-punct-policy');
  assert.equal(sel.value, window.localStorage.getItem('kv-punct-policy') ?? 'keep');
  sel.value = 'space';
  fire(sel, 'change');
  assert.equal(window.localStorage.getItem('kv-punct-policy'), 'space');
});
