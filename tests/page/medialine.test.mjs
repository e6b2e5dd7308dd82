// The line player's arithmetic: spans, the differing span, speeds, the watchdog, keys, peak columns.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  KV_lineWindow, KV_diffWindow, KV_stepSpeed, KV_watchdogVerdict, KV_mediaKey, KV_peakColumns, KV_peaksBytes,
  KV_unreadWindow, KV_clock,
} from '../../page/js/media/linecore.js';

test('a line plays from 0.2 s before it to its end, never before the programme starts', () => {
  assert.deepEqual(KV_lineWindow({ start_ms: 2000, end_ms: 4000 }), { from: 1800, to: 4000 });
  assert.deepEqual(KV_lineWindow({ start_ms: 100, end_ms: 900 }), { from: 0, to: 900 });
  assert.deepEqual(KV_lineWindow({ start_ms: 500, end_ms: 200 }), { from: 300, to: 500 });
});

test('the differing span: character positions spread over the line, padded, kept inside it', () => {
  const sub = { text: '天汽很好', start_ms: 2000, end_ms: 4000 };
  const cases = [
    // pos_sub is a UTF-8 byte offset: 汽 starts at byte 3, the second of four characters.
    [[{ pos_sub: 3, sub_char: '汽' }], { from: 2200, to: 3300 }],
    // A missing character after the last one: the padded end is clipped to the line's end.
    [[{ pos_sub: 12, sub_char: '' }], { from: 3700, to: 4000 }],
    // Two differences: one span from the first to the last.
    [[{ pos_sub: 0, sub_char: '天' }, { pos_sub: 9, sub_char: '好' }], { from: 2000, to: 4000 }],
  ];
  for (const [diffs, want] of cases) assert.deepEqual(KV_diffWindow(sub, diffs), want, JSON.stringify(diffs));
  assert.equal(KV_diffWindow(sub, []), null);
  // ASCII and a four-byte character before the difference count as one character each.
  assert.deepEqual(KV_diffWindow({ text: 'a😀bc', start_ms: 0, end_ms: 4000 }, [{ pos_sub: 5, sub_char: 'b' }], 0),
    { from: 2000, to: 3000 });
});

test('speeds step within 0.5–2', () => {
  const cases = [[1, 1, 1.25], [1, -1, 0.75], [2, 1, 2], [0.5, -1, 0.5], [1.1, 1, 1.5], [3, -1, 1.5]];
  for (const [from, dir, want] of cases) assert.equal(KV_stepSpeed(from, dir), want, `${from} ${dir}`);
});

test('the watchdog: a seek without seeked for 3 s, a play without progress for 1.5 s', () => {
  const cases = [
    [{ kind: 'seek', since: 0 }, 2999, 'wait'],
    [{ kind: 'seek', since: 0 }, 3001, 'reload'],
    [{ kind: 'play', since: 0, startPosition: 1, position: 1 }, 1400, 'wait'],
    [{ kind: 'play', since: 0, startPosition: 1, position: 1 }, 1600, 'reload'],
    [{ kind: 'play', since: 0, startPosition: 1, position: 1.3 }, 5000, 'wait'],
    [null, 1e9, 'wait'],
  ];
  for (const [phase, now, want] of cases) assert.equal(KV_watchdogVerdict(phase, now), want, JSON.stringify([phase, now]));
});

test('player keys carry Ctrl, work while editing, leave Space and dialogs alone', () => {
  const key = (k, mods = {}) => ({ key: k, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...mods });
  const cases = [
    [key('p', { ctrlKey: true }), 'list', 'play'], [key('p', { ctrlKey: true }), 'edit', 'play'],
    [key('L', { ctrlKey: true }), 'edit', 'loop'], [key('d', { metaKey: true }), 'list', 'diff'],
    [key(',', { ctrlKey: true }), 'list', 'slower'], [key('.', { ctrlKey: true }), 'list', 'faster'],
    [key(' '), 'list', null], [key(' ', { ctrlKey: true }), 'list', null], [key('p'), 'edit', null],
    [key('p', { ctrlKey: true }), 'dialog', null], [key('p', { ctrlKey: true, shiftKey: true }), 'list', null],
    [key('z', { ctrlKey: true }), 'list', null],
  ];
  for (const [ev, where, want] of cases) assert.equal(KV_mediaKey(ev, where), want, JSON.stringify([ev, where]));
});

test('peak columns: min and max of the bins under each column, silence past the end', () => {
  // Bins: (min, max, loud) for four bins.
  const bytes = new Uint8Array([256 - 10, 20, 50, 256 - 5, 100, 60, 0, 0, 0, 256 - 127, 3, 70]);
  const two = KV_peakColumns(bytes, 0, 4, 2);
  assert.deepEqual([...two.min], [-10, -127]);
  assert.deepEqual([...two.max], [100, 3]);
  const wide = KV_peakColumns(bytes, 2, 10, 4);  // 8 bins over 4 columns, only 2 exist
  assert.deepEqual([...wide.max], [3, 0, 0, 0]);
  assert.deepEqual([...KV_peaksBytes('AAEC')], [0, 1, 2]);
});

test('an unread passage sits between its neighbours; the clock', () => {
  const subs = [{ start_ms: 0, end_ms: 1000 }, { start_ms: 5000, end_ms: 6000 }];
  assert.deepEqual(KV_unreadWindow(subs, 0), { from: 1000, to: 5000 });
  assert.deepEqual(KV_unreadWindow(subs, -1), { from: 0, to: 0 });
  assert.equal(KV_clock(61500), '01:01.5');
  assert.equal(KV_clock(0), '00:00.0');
});
