// The review list's keyboard map, row navigation, find over every row, filters and identical proposals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_keyCommand, KV_needsHuman, KV_isDiffRow, KV_stepRow } from '../../page/js/review/keys.js';
import {
  KV_emptyFilter, KV_filterActive, KV_filterRows, KV_findHits, KV_nextHit, KV_hitCount, KV_bulkRows, KV_isEdited,
} from '../../page/js/review/find.js';
import { KV_groupTicks, KV_setGroup } from '../../page/js/review/groups.js';
import { KV_isDefaultApplied } from '../../page/js/review/results.js';
import { KV_benchProgramme } from '../../bench/review_data.mjs';

const key = (k, mods = {}) => ({ key: k, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...mods });

test('the keyboard map: list keys, edit keys, and nothing in other fields or dialogs', () => {
  const cases = [
    [key('ArrowDown'), 'list', 'next'], [key('j'), 'list', 'next'], [key('ArrowUp'), 'list', 'prev'], [key('k'), 'list', 'prev'],
    [key('n'), 'list', 'next-human'], [key('N', { shiftKey: true }), 'list', 'prev-human'],
    [key(' '), 'list', 'tick'], [key('Enter'), 'list', 'edit'], [key('?', { shiftKey: true }), 'list', 'help'],
    [key('z', { ctrlKey: true }), 'list', 'undo'], [key('Z', { ctrlKey: true, shiftKey: true }), 'list', 'redo'],
    [key('y', { ctrlKey: true }), 'list', 'redo'], [key('z', { metaKey: true }), 'list', 'undo'],
    [key('f', { ctrlKey: true }), 'list', 'find'], [key('Escape'), 'list', 'close'],
    [key('x'), 'list', null], [key('j', { altKey: true }), 'list', null], [key('c', { ctrlKey: true }), 'list', null],
    // Editing a corrected text: only leaving keys; typing, Space, J and Ctrl+Z stay the text box's own.
    [key('Escape'), 'edit', 'leave'], [key('Enter', { ctrlKey: true }), 'edit', 'leave-next'],
    [key('Enter'), 'edit', null], [key(' '), 'edit', null], [key('j'), 'edit', null], [key('z', { ctrlKey: true }), 'edit', null],
    [key(' '), 'control', null], [key('Enter'), 'control', null], [key('j'), 'control', 'next'],
    [key('z', { ctrlKey: true }), 'control', 'undo'],
    [key('j'), 'field', null], [key(' '), 'field', null], [key('z', { ctrlKey: true }), 'field', null], [key('?'), 'field', null],
    [key('j'), 'dialog', null], [key('Escape'), 'dialog', null], [key('z', { ctrlKey: true }), 'dialog', null],
  ];
  for (const [ev, where, want] of cases) {
    assert.equal(KV_keyCommand(ev, where), want, `${JSON.stringify(ev)} in ${where}`);
  }
});

const R = (over) => ({ index: 0, matched: true, confidence: 0.9, source_text: '', corrected_text: '', note: '', diffs: [], ...over });
const D = (t) => ({ diff_type: t, sub_char: 'a', src_char: 'b', pos_sub: 0, pos_src: 0, hint: '' });

test('rows needing a human: unmatched, middle and low confidence, a note asking for a check', () => {
  const cases = [
    [R({ matched: false }), true], [R({ confidence: 0.79 }), true], [R({ confidence: 0.3 }), true],
    [R({ confidence: 0.8 }), false], [R({ confidence: 0.95, diffs: [D('replace')] }), false],
    [R({ confidence: 0.95, note: '低置信，建议人工确认' }), true],
  ];
  for (const [r, want] of cases) assert.equal(KV_needsHuman(r), want, JSON.stringify(r));
});

test('stepping between rows: in the shown order, skipping rows that do not qualify, from outside the order', () => {
  const results = [R({ diffs: [D('replace')] }), R({}), R({ diffs: [D('punct')] }), R({ matched: false }), R({ diffs: [D('insert')] })];
  const all = [0, 1, 2, 3, 4];
  assert.equal(KV_stepRow(all, results, -1, 1, KV_isDiffRow), 0);
  assert.equal(KV_stepRow(all, results, 0, 1, KV_isDiffRow), 2);
  assert.equal(KV_stepRow(all, results, 2, 1, KV_isDiffRow), 4);
  assert.equal(KV_stepRow(all, results, 4, 1, KV_isDiffRow), -1);
  assert.equal(KV_stepRow(all, results, 4, -1, KV_isDiffRow), 2);
  assert.equal(KV_stepRow(all, results, 2, 1, KV_needsHuman), 3);
  // The current row was filtered out: the next shown row after it counts.
  assert.equal(KV_stepRow([0, 4], results, 2, 1, KV_isDiffRow), 4);
  assert.equal(KV_stepRow([0, 4], results, 2, -1, KV_isDiffRow), 0);
  assert.equal(KV_stepRow([0, 4], results, 9, 1, KV_isDiffRow), -1);
});

// A programme of 2,000 rows as the review list holds it, one in three with a misheard character.
function programme(n = 2000) {
  const { srt } = KV_benchProgramme(n);
  const subs = srt.trim().split('\n\n').map((b) => ({ text: b.split('\n').slice(2).join('\n') }));
  const results = subs.map((s, k) => ({ index: k + 1, matched: k % 50 !== 7, confidence: k % 3 === 1 ? 0.9 : 0.6,
    source_text: s.text, corrected_text: s.text, note: '', diffs: k % 3 === 1 ? [D(k % 2 ? 'replace' : 'punct')] : [] }));
  for (const r of results) r._orig = r.corrected_text;
  return { subs, results };
}

test('find over 2,000 rows reaches rows whatever is rendered, in all three texts, and counts "n / total"', () => {
  const { subs, results } = programme();
  const order = results.map((_, k) => k);
  subs[1990].text += '独一无二的字幕';
  results[1500].source_text += '只在原文里';
  results[20].corrected_text = '手改的ABC文本';
  assert.deepEqual(KV_findHits(results, subs, '独一无二', order), [1990]);
  assert.deepEqual(KV_findHits(results, subs, '只在原文里', order), [1500]);
  assert.deepEqual(KV_findHits(results, subs, 'abc', order), [20]);
  assert.deepEqual(KV_findHits(results, subs, '的ABC文', order), [20], 'cased query, any case in the text');
  assert.deepEqual(KV_findHits(results, subs, '改的A', order), [20]);
  assert.deepEqual(KV_findHits(results, subs, '', order), []);
  const common = KV_findHits(results, subs, '天', order);
  assert.ok(common.length > 100);
  assert.ok(common.at(-1) > 1900, 'hits reach the end of the list');
  // Only the shown rows count when a filter is on.
  assert.deepEqual(KV_findHits(results, subs, '独一无二', order.slice(0, 1000)), []);
  assert.equal(KV_nextHit(common, -1, 1), 0);
  assert.equal(KV_nextHit(common, common.length - 1, 1), 0);
  assert.equal(KV_nextHit(common, 0, -1), common.length - 1);
  assert.equal(KV_hitCount(Array(17), 2), '3 / 17');
  assert.equal(KV_hitCount([], -1), '0 / 0');
});

test('filters: difference type, confidence band, edited by hand, ticked and unticked, combined', () => {
  const { subs, results } = programme();
  const applied = new Set([1, 4]);  // list positions
  results[4].corrected_text = '手改';
  const count = (f) => KV_filterRows(results, subs, applied, { ...KV_emptyFilter(), ...f }).length;
  const expect = (pred) => results.filter(pred).length;
  assert.equal(KV_filterActive(KV_emptyFilter()), false);
  assert.equal(count({}), 2000);
  assert.equal(count({ types: ['replace'] }), expect((r) => r.diffs.some((d) => d.diff_type === 'replace')));
  assert.equal(count({ types: ['punct', 'replace'] }), expect((r) => r.diffs.length > 0));
  assert.equal(count({ types: ['insert'] }), 0);
  assert.equal(count({ band: 'none' }), 40);
  assert.equal(count({ band: 'hi' }), expect((r) => r.matched && r.confidence >= 0.8));
  assert.equal(count({ band: 'mid' }), expect((r) => r.matched && r.confidence < 0.8));
  assert.equal(count({ edited: true }), 1);
  assert.equal(KV_isEdited(results[4]), true);
  assert.equal(count({ ticked: 'on' }), 2);
  assert.equal(count({ ticked: 'off' }), 1998);
  assert.equal(count({ ticked: 'on', band: 'hi' }), 2);
  assert.equal(count({ ticked: 'on', band: 'mid' }), 0);
  // A missing subtitle is never shown.
  assert.equal(KV_filterRows(results, subs.slice(0, 10), applied, KV_emptyFilter()).length, 10);
});

test('bulk actions on filtered rows leave the other rows alone', () => {
  const { results } = programme(30);
  const applied = new Set([0, 1, 2]);
  const rows = results.slice(0, 2);
  KV_bulkRows('none', rows, applied, KV_isDefaultApplied, [0, 1]);
  assert.deepEqual([...applied], [2]);
  KV_bulkRows('all', results.slice(0, 6), applied, KV_isDefaultApplied, [0, 1, 2, 3, 4, 5]);
  assert.deepEqual([...applied].sort((a, b) => a - b), [1, 2, 4]);
});

test('a group of identical proposals ticks and unticks its rows together', () => {
  const results = [R({ index: 1 }), R({ index: 2 }), R({ index: 3 }), R({ index: 4 }), R({ index: 5 })];
  // groups as the review library lists them: result positions
  const groups = [{ key: '蒜→算', from: '蒜', to: '算', rows: [0, 2, 4] }, { key: '门→们', from: '门', to: '们', rows: [1, 4] }];
  const applied = new Set([0]);
  assert.equal(KV_groupTicks(groups[0], results, applied), 'some');
  KV_setGroup(groups[0], results, applied, true);
  assert.equal(KV_groupTicks(groups[0], results, applied), 'all');
  assert.deepEqual([...applied].sort(), [0, 2, 4]);
  KV_setGroup(groups[1], results, applied, false);
  assert.deepEqual([...applied].sort(), [0, 2]);
  assert.equal(KV_groupTicks(groups[1], results, applied), 'none');
});
