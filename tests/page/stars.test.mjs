import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_starRow, KV_avgView } from '../../page/js/service/stars.js';

test('averages: one decimal and the rounded star row', () => {
  const cases = [
    { avg: 4.5, text: '4.5', stars: '★★★★★' },
    { avg: 4.4, text: '4.4', stars: '★★★★☆' },
    { avg: 3, text: '3.0', stars: '★★★☆☆' },
    { avg: '2.56', text: '2.6', stars: '★★★☆☆' },
    { avg: null, text: '0.0', stars: '☆☆☆☆☆' },
  ];
  for (const c of cases) assert.deepEqual(KV_avgView(c.avg), { text: c.text, stars: c.stars }, String(c.avg));
});

test('rating rows stay five stars even for odd ratings', () => {
  assert.equal(KV_starRow(1), '★☆☆☆☆');
  assert.equal(KV_starRow(5), '★★★★★');
  assert.equal(KV_starRow(9), '★★★★★');
  assert.equal(KV_starRow(-2), '☆☆☆☆☆');
  assert.equal(KV_starRow('x'), '☆☆☆☆☆');
});
