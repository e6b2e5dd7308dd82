// JSON built in slices is byte for byte JSON.stringify's text, and it really hands the thread back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_jsonInSlices } from '../../page/js/bridge/jsonslices.js';

const long = (n, f) => Array.from({ length: n }, (_, i) => f(i));
const CASES = [
  { name: 'scalars and empties', value: { a: 1, b: 'x', c: null, d: true, e: [], f: {} } },
  // left out of objects, null inside arrays, in a sliced array too
  { name: 'undefined and functions', value: { u: undefined, f() {}, list: long(7, (i) => (i % 2 ? undefined : () => i)) } },
  { name: 'a slice boundary inside a long array', value: { subs: long(11, (i) => ({ index: i + 1, text: `第${i}行\n"引号"` })) } },
  { name: 'long arrays nested in objects in long arrays', value: long(6, (i) => ({ id: i, rows: long(i * 3, (k) => [k, `${k}`]) })) },
  { name: 'toJSON and a Date', value: { when: new Date(0), custom: { toJSON: () => 'as-text' } } },
  { name: 'unpaired surrogate and control characters', value: { t: '\ud800\u0001\u2028' } },
  { name: 'a bare long array', value: long(9, (i) => i / 3) },
];

test('the sliced text equals JSON.stringify', async () => {
  for (const c of CASES) {
    const text = await KV_jsonInSlices(c.value, { sliceItems: 3, pause: async () => {} });
    assert.equal(text, JSON.stringify(c.value), c.name);
  }
});

test('a long array pauses after every slice, a short one never', async () => {
  let pauses = 0;
  const pause = async () => { pauses += 1; };
  await KV_jsonInSlices({ record: { subs: long(10, (i) => i), source: 'x' } }, { sliceItems: 4, pause });
  assert.equal(pauses, 3);
  pauses = 0;
  await KV_jsonInSlices({ subs: long(4, (i) => i) }, { sliceItems: 4, pause });
  assert.equal(pauses, 0);
});
