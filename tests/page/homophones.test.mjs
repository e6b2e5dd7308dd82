import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { KV_HOMOPHONE_GROUPS, KV_HOMOPHONE_GROUP_OF, KV_homoFold } from '../../page/js/review/homophones.js';

const nativeFile = fileURLToPath(new URL('../../src/align/char_groups.cpp', import.meta.url));

// The string literals (u8"...", "...", L"...") of the first brace-initialised table whose name says homophone.
function nativeHomophoneGroups(source) {
  const code = source.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\/\/[^\n]*/g, '');
  const at = code.search(/homophone/i);
  assert.ok(at >= 0, 'no homophone table in the native file');
  const open = code.indexOf('{', at);
  let depth = 0;
  let end = open;
  for (; end < code.length; end++) {
    if (code[end] === '{') depth++;
    else if (code[end] === '}' && --depth === 0) break;
  }
  const body = code.slice(open, end);
  const groups = [];
  for (const m of body.matchAll(/(?:u8|u|U|L)?"((?:[^"\\]|\\.)*)"/g)) {
    groups.push([...m[1]].filter((ch) => /\p{Script=Han}/u.test(ch)).join(''));
  }
  return groups.filter((g) => g.length > 0);
}

test('the page table is the native table: same 94 groups, same order', () => {
  const native = nativeHomophoneGroups(readFileSync(nativeFile, 'utf8'));
  assert.equal(native.length, 94);
  assert.deepEqual([...KV_HOMOPHONE_GROUPS], native);
});

test('characters in two groups belong to the later one', () => {
  const cases = [['做', 94], ['作', 94], ['像', 70], ['其', 50], ['任', 54], ['力', 42], ['子', 89], ['象', 4], ['紫', 88]];
  for (const [ch, group] of cases) assert.equal(KV_HOMOPHONE_GROUP_OF.get(ch), group, ch);
  assert.equal(KV_homoFold('像'), '向');
  assert.equal(KV_homoFold('象'), '像');
  assert.equal(KV_homoFold('猫'), '猫');
});
