// The script beside the current row: its own stretch, its neighbours' stretches and unread script in place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_placeStretches, KV_contextOf } from '../../page/js/review/context.js';

const SOURCE = '第一段开头。\n甲乙丙丁，戊己庚辛。没人读的这一句话很长很长。壬癸子丑。\n\n第三段在这里。\n第四段远处。';
const row = (t) => ({ matched: true, source_text: t });
const RESULTS = [row('第一段开头'), row('甲乙丙丁'), row('戊己庚辛'), row('壬癸子丑'), { matched: false, source_text: '' },
  row('第三段在这里')];

const pieces = (ctx) => ctx.segments.map((g) => [g.kind, g.text]);

test('the current row is marked in its paragraph among its neighbours, unread script in place', () => {
  const places = KV_placeStretches(SOURCE, RESULTS);
  const ctx = KV_contextOf(places, 2, { around: 0 });
  assert.equal(ctx.para, 2);
  assert.deepEqual(pieces(ctx), [
    ['near', '甲乙丙丁'], ['read', '，'], ['cur', '戊己庚辛'], ['read', '。'],
    ['unread', '没人读的这一句话很长很长'], ['read', '。'], ['near', '壬癸子丑'], ['read', '。'],
  ]);
  // With a line on either side the paragraphs around come too (blank lines skipped).
  const wide = KV_contextOf(places, 2, { around: 1 });
  assert.deepEqual(wide.segments[0], { text: '第一段开头', kind: 'near', k: 0 });
  // Row 5 is no neighbour of row 2: its stretch is plain read script.
  assert.deepEqual(wide.segments.at(-1), { text: '。\n\n第三段在这里。', kind: 'read', k: -1 });
});

test('rows with no place give no context; a long paragraph is cut around the row', () => {
  const places = KV_placeStretches(SOURCE, RESULTS);
  assert.equal(KV_contextOf(places, 4), null);
  assert.equal(KV_contextOf(places, 99), null);
  const long = `${'前'.repeat(2000)}目标句子${'后'.repeat(2000)}`;
  const ctx = KV_contextOf(KV_placeStretches(long, [row('目标句子')]), 0, { maxChars: 100 });
  const text = ctx.segments.map((g) => g.text).join('');
  assert.ok(text.length <= 100 && text.includes('目标句子'), `${text.length}`);
  assert.deepEqual(ctx.segments.find((g) => g.kind === 'cur').text, '目标句子');
});

test('the same words twice: each row is placed after the one before it', () => {
  const places = KV_placeStretches('好的好的好的', [row('好的'), row('好的'), row('好的')]);
  assert.deepEqual([...places.starts], [0, 2, 4]);
});
