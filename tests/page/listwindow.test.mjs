// The window of a long list: the chunks that meet the view band, whatever their heights.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_chunkRange } from '../../page/js/review/listwindow.js';

test('the chunks meeting the band, with uneven heights and at both ends', () => {
  const h = [100, 300, 50, 50, 400, 100];
  const at = (c) => h[c];
  const cases = [
    // [band top, band bottom, expected [a, b)]
    { name: 'top of the list', top: -800, bottom: 120, want: [0, 2] },
    { name: 'inside one tall chunk', top: 600, bottom: 700, want: [4, 5] },
    { name: 'a band edge on a chunk edge belongs below', top: 400, bottom: 450, want: [2, 3] },
    { name: 'middle, several chunks', top: 350, bottom: 560, want: [1, 5] },
    { name: 'below the list: the last chunk', top: 5000, bottom: 6000, want: [5, 6] },
    { name: 'above the list: the first chunk', top: -3000, bottom: -2000, want: [0, 1] },
  ];
  for (const c of cases) assert.deepEqual(KV_chunkRange(at, h.length, c.top, c.bottom), c.want, c.name);
  assert.deepEqual(KV_chunkRange(at, 0, 0, 100), [0, 0]);
});

test('a 30,000-row list (1,500 chunks) keeps a handful of chunks for a screen', () => {
  const count = 1500;
  const at = () => 3000;
  const [a, b] = KV_chunkRange(at, count, 2_000_000 - 800, 2_000_000 + 900 + 800);
  assert.ok(b - a <= 2, `${b - a} chunks`);
  assert.equal(a, Math.floor((2_000_000 - 800) / 3000));
});
