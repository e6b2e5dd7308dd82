// What the file dialogs remember: the last folder, the save dialog beside the source, the recent pairs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_dirName, KV_besideFile, KV_parseRecent, KV_recentPush, KV_RECENT_MAX } from '../../page/js/workflow/recent.js';

test('the save dialog starts beside the file the work came from', () => {
  const opts = { defaultPath: 'ep01_已校对.srt', filters: [{ name: '字幕文件', extensions: ['srt'] }] };
  const cases = [
    { name: 'beside the source', from: '/home/a/剧集/ep01.srt', want: '/home/a/剧集/ep01_已校对.srt' },
    { name: 'a file at the root', from: '/ep01.srt', want: '/ep01_已校对.srt' },
    // No folder to start in: the bare name, as before.
    { name: 'no source', from: null, want: 'ep01_已校对.srt' },
    { name: 'a relative path', from: 'ep01.srt', want: 'ep01_已校对.srt' },
  ];
  for (const c of cases) {
    const got = KV_besideFile(opts, c.from);
    assert.equal(got.defaultPath, c.want, c.name);
    assert.deepEqual(got.filters, opts.filters, c.name);
  }
  assert.equal(opts.defaultPath, 'ep01_已校对.srt', 'the options given are not changed');
  assert.equal(KV_besideFile({ defaultPath: '/x/y.csv' }, '/a/b.srt').defaultPath, '/x/y.csv');
  assert.equal(KV_dirName('/a/b/c.txt'), '/a/b');
});

test('the recent list keeps ten pairs, newest first, without doubles, and survives bad storage', () => {
  let list = [];
  for (let n = 0; n < 12; n++) list = KV_recentPush(list, { sub: `/s/${n}.srt`, src: `/s/${n}.txt` });
  assert.equal(list.length, KV_RECENT_MAX);
  assert.equal(list[0].sub, '/s/11.srt');
  list = KV_recentPush(list, { sub: '/s/5.srt', src: '/s/5.txt' });
  assert.deepEqual([list.length, list[0].sub, list.filter((p) => p.sub === '/s/5.srt').length], [10, '/s/5.srt', 1]);
  // The same subtitle with another script is another pair.
  assert.equal(KV_recentPush(list, { sub: '/s/5.srt', src: '/s/other.txt' }).filter((p) => p.sub === '/s/5.srt').length, 2);
  for (const bad of [null, '', '{', '{"a":1}', '[1,{"sub":2}]', '[{"sub":"rel.srt","src":"/a.txt"}]']) {
    assert.deepEqual(KV_parseRecent(bad), [], String(bad));
  }
  assert.deepEqual(KV_parseRecent(JSON.stringify(list)), list);
});
