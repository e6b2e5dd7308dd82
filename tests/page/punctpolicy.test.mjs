// The punctuation policy as the page offers and stores it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_PUNCT_POLICIES, KV_punctPolicyOf } from '../../page/js/review/punctpolicy.js';

test('unknown or missing stored policies fall back to keeping the subtitle as it is', () => {
  for (const [stored, want] of [[null, 'keep'], ['', 'keep'], ['bogus', 'keep'], ['source', 'source'], ['space', 'space']]) {
    assert.equal(KV_punctPolicyOf(stored), want, String(stored));
  }
  assert.deepEqual(KV_PUNCT_POLICIES.map((p) => p.label), ['保留字幕原样', '按原文补全', '标点转空格']);
});
