import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_neutralizeBidi } from '../../page/js/workflow/util.js';

const BIDI = ['\u202A', '\u202B', '\u202C', '\u202D', '\u202E', '\u2066', '\u2067', '\u2068', '\u2069'];

test('bidirectional controls become U+FFFD; neighbours and other marks stay', () => {
  for (const c of BIDI) assert.equal(KV_neutralizeBidi(`a${c}b`), 'a\uFFFDb', `U+${c.codePointAt(0).toString(16)}`);
  // left-to-right / right-to-left marks and joiners do not override anything
  assert.equal(KV_neutralizeBidi('\u200E\u200F\u200D\u2060'), '\u200E\u200F\u200D\u2060');
  assert.equal(KV_neutralizeBidi(null), '');
});
