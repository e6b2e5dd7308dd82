// The page side of the cases lintora-check runs too (tests/data/shared_cases): the word pass, the
// applied-set rules, the dictionary CSV and the HTML report. The native side runs the same files in
// tests/native/check_rules_test.cpp, so neither implementation can change alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { KV_wordPass } from '../../page/js/review/passes.js';
import { KV_bulkApply } from '../../page/js/review/quickops.js';
import { KV_isDefaultApplied } from '../../page/js/review/results.js';
import { KV_parseDictCsv, KV_formatDictCsv, KV_dictSkippedMessage } from '../../page/js/dictionary/dictcsv.js';
import { KV_buildReportHtml } from '../../page/js/export/report.js';

const load = (name) => JSON.parse(readFileSync(new URL(`../data/shared_cases/${name}`, import.meta.url), 'utf8'));

test('word pass: shared cases', () => {
  for (const c of load('dict_pass.json').cases) {
    const results = structuredClone(c.results);
    const changed = KV_wordPass(results, c.subtitles, c.preset, c.dict);
    assert.equal(changed, c.want_changed, c.name);
    assert.deepEqual(results, c.want_results, c.name);
  }
});

test('applied-set rules: shared cases', () => {
  for (const c of load('apply_select.json').cases) {
    assert.equal(KV_isDefaultApplied(c.result), c.high, `${c.name} (high)`);
    const all = new Set();
    KV_bulkApply('all', [c.result], all);
    assert.equal(all.has(0), c.all, `${c.name} (all)`);  // the set holds list positions
    const none = new Set([0]);
    KV_bulkApply('none', [c.result], none);
    assert.equal(none.size, 0, `${c.name} (none)`);
  }
});

test('dictionary CSV reading: shared cases', () => {
  for (const c of load('dict_csv.json').parse) {
    const got = KV_parseDictCsv(c.text);
    if (c.error) {
      assert.equal(got.error, c.error, c.name);
      continue;
    }
    assert.equal(got.error, undefined, c.name);
    if (c.pairs) assert.deepEqual(got.pairs, c.pairs, c.name);
    if (c.pairs_count !== undefined) {
      assert.equal(got.pairs.length, c.pairs_count, c.name);
      assert.deepEqual(got.pairs[0], c.first_pair, c.name);
      assert.deepEqual(got.pairs.at(-1), c.last_pair, c.name);
    }
    assert.deepEqual(got.skipped, c.skipped, c.name);
    assert.equal(KV_dictSkippedMessage(got.skipped), c.message, c.name);
  }
});

test('dictionary CSV writing: shared cases, and what is written reads back', () => {
  for (const c of load('dict_csv.json').format) {
    assert.equal(KV_formatDictCsv(c.pairs), c.text, c.name);
    assert.deepEqual(KV_parseDictCsv(c.text).pairs, c.pairs, c.name);
  }
});

test('HTML report: the shared document', () => {
  const c = load('report_html.json');
  const [y, mo, d, h, mi, s] = c.date;
  const html = KV_buildReportHtml({
    // the case lists numbers (unique there); the page's set holds list positions
    subs: c.subtitles, results: c.results, subName: c.subName, format: c.format,
    applied: new Set(c.results.flatMap((r, k) => (c.applied.includes(r.index) ? [k] : []))),
    date: new Date(y, mo - 1, d, h, mi, s),
  });
  const want = readFileSync(new URL('../data/shared_cases/report_html.expected.html', import.meta.url), 'utf8');
  assert.equal(html, want);
});
