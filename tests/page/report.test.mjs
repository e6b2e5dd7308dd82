import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_reportNow } from '../../page/js/export/report.js';

test('the report time is local, month and day unpadded, the clock padded', () => {
  assert.equal(KV_reportNow(new Date(2026, 11, 1, 23, 0, 0)), '2026/12/1 23:00:00');
  assert.equal(KV_reportNow(new Date(2026, 7, 13, 9, 5, 7)), '2026/8/13 09:05:07');
});
