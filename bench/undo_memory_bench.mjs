// Memory the review's undo history holds after many re-checks of a two-hour programme: the heap
// after 1 and after 200 re-checks, with the step as it is kept now (the rows a re-check changed)
// and, for comparison, with whole result lists kept per step. Figures only.
// Each re-check gives new objects; the rows it changes are none (the same programme checked again)
// or one in 97 (a dictionary or setting changed between checks).
//   node --expose-gc bench/undo_memory_bench.mjs [rows=2400] [rechecks=200]
import { KV_createUndo, KV_undoPush, KV_swapStep } from '../page/js/review/undo.js';

const rows = Number(process.argv[2] || 2400);  // a two-hour programme: about 20 lines a minute
const rechecks = Number(process.argv[3] || 200);

// One check's answer as it reaches the page: new objects every time, a few rows different each time.
let every = 0;  // one row in `every` changes per re-check; 0: none
function check(run) {
  const results = new Array(rows);
  for (let k = 0; k < rows; k++) {
    const changed = every > 0 && k % every === run % every;
    const text = `第${k}句字幕的正文内容，大约二十个字左右的长度${changed ? run : ''}`;
    results[k] = {
      index: k + 1, matched: k % 9 !== 0, confidence: 0.85, source_text: text, corrected_text: text,
      diffs: k % 5 === 0 ? [{ type: 'replace', sub_char: '在', src_char: '再', sub_pos: 3, src_pos: 3, note: '疑似同音' }] : [],
      note: '', _orig: text,
    };
  }
  const applied = new Set();
  for (let k = 0; k < rows; k += 5) applied.add(k);
  return { results, applied };
}

function heapMb() {
  global.gc();
  global.gc();
  return process.memoryUsage().heapUsed / (1024 * 1024);
}

function run(label, stepOf) {
  const h = KV_createUndo();
  let cur = check(0);
  const base = heapMb();
  const after = {};
  for (let n = 1; n <= rechecks; n++) {
    const next = check(n);
    KV_undoPush(h, stepOf(cur, next));
    cur = next;
    if (n === 1 || n === rechecks) after[n] = heapMb();
  }
  const one = after[1];
  const many = after[rechecks];
  console.log(`${label.padEnd(22)} heap before ${base.toFixed(1)} MB, after 1 re-check ${one.toFixed(1)} MB, ` +
    `after ${rechecks} ${many.toFixed(1)} MB (${(many / one).toFixed(2)}x)`);
  return cur;  // keeps the current list alive to the end of the measure
}

if (typeof global.gc !== 'function') {
  console.error('run with node --expose-gc');
  process.exit(2);
}
for (every of [0, 97]) {
  console.log(`${rows} rows, ${rechecks} re-checks, ${every ? `one row in ${every} changed by each` : 'nothing changed by them'}`);
  run('changed rows (now)', (prev, next) => KV_swapStep('重新校对', prev, next));
  run('whole lists (before)', (prev, next) => ({
    name: '重新校对', count: rows,
    swap: { prev: { results: prev.results, applied: prev.applied }, next: { results: next.results, applied: next.applied } },
  }));
}
