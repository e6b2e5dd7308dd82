// The version is written once, in CMakeLists.txt: the page gets it from the build (config.js), and
// package.json, which npm wants a version in, must say the same.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const read = (name) => readFileSync(new URL(`../../${name}`, import.meta.url), 'utf8');
const cmakeVersion = read('CMakeLists.txt').match(/project\(lintora VERSION ([0-9.]+)/)[1];

test('package.json carries the version of CMakeLists.txt', () => {
  assert.equal(JSON.parse(read('package.json')).version, cmakeVersion);
});

test('the page writes no version of its own', () => {
  const escaped = cmakeVersion.replaceAll('.', '\\.');
  for (const name of ['page/index.html', 'page/main.js']) {
    assert.doesNotMatch(read(name), new RegExp(`\\b${escaped}\\b`), name);
  }
  assert.match(read('page/js/bridge/config.js.in'), /version: '@PROJECT_VERSION@'/);
});
