// The page's modules import each other without a cycle: a cycle lets a module see another half-initialised,
// and it grew once before into guards that turned a renamed export into a silent no-op.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const PAGE = resolve(dirname(fileURLToPath(import.meta.url)), '../../page');

// Static import and re-export sources of a module's text (dynamic import() calls are left out).
function importSources(text) {
  const code = text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');
  const re = /^\s*(?:import|export)\b(?:[^'";]*?\bfrom\s*)?\s*['"]([^'"]+)['"]/gm;
  return [...code.matchAll(re)].map((m) => m[1]);
}

// Every .js module of the page (in any folder under js/) with the page-relative paths it imports.
function pageGraph() {
  const files = ['main.js', ...readdirSync(join(PAGE, 'js'), { recursive: true })
    .filter((f) => f.endsWith('.js')).map((f) => `js/${f.split('\\').join('/')}`)];
  const graph = new Map();
  for (const file of files) {
    const from = dirname(join(PAGE, file));
    const deps = importSources(readFileSync(join(PAGE, file), 'utf8'))
      .filter((s) => s.startsWith('.'))
      .map((s) => relative(PAGE, resolve(from, s)));
    graph.set(file, deps);
  }
  return graph;
}

// The first cycle found as a list of modules (the first repeated at the end), or null.
function findCycle(graph) {
  const state = new Map();
  const path = [];
  const visit = (node) => {
    state.set(node, 'open');
    path.push(node);
    for (const next of graph.get(node) || []) {
      if (state.get(next) === 'open') return [...path.slice(path.indexOf(next)), next];
      if (!state.has(next)) {
        const found = visit(next);
        if (found) return found;
      }
    }
    path.pop();
    state.set(node, 'done');
    return null;
  };
  for (const node of graph.keys()) {
    if (state.has(node)) continue;
    const found = visit(node);
    if (found) return found;
  }
  return null;
}

test('import lines are read in every written form, comments and dynamic imports left out', () => {
  const text = [
    "import { a } from './a.js';",
    "import {\n  b,\n  c,\n} from './bc.js';",
    "import * as d from \"./d.js\";",
    "import './side.js';",
    "export { e } from './e.js';",
    "export * from './f.js';",
    "// import { x } from './commented.js';",
    "/* import { y } from './block.js'; */",
    "const later = import('./dynamic.js');",
    "export function g() { return 'from ./not-an-import.js'; }",
  ].join('\n');
  assert.deepEqual(importSources(text), ['./a.js', './bc.js', './d.js', './side.js', './e.js', './f.js']);
});

test('the cycle finder reports a cycle through several modules and none in a diamond', () => {
  const cyclic = new Map([['main.js', ['js/a.js']], ['js/a.js', ['js/b.js']], ['js/b.js', ['js/c.js']], ['js/c.js', ['js/a.js']]]);
  assert.deepEqual(findCycle(cyclic), ['js/a.js', 'js/b.js', 'js/c.js', 'js/a.js']);
  const diamond = new Map([['main.js', ['js/a.js', 'js/b.js']], ['js/a.js', ['js/c.js']], ['js/b.js', ['js/c.js']], ['js/c.js', []]]);
  assert.equal(findCycle(diamond), null);
  assert.deepEqual(findCycle(new Map([['js/a.js', ['js/a.js']]])), ['js/a.js', 'js/a.js']);
});

test('the page\'s modules import each other without a cycle, and every import names an existing module', () => {
  const graph = pageGraph();
  assert.ok(graph.get('main.js').includes('js/workflow/workflow.js'), 'the graph is read from the real files');
  const cycle = findCycle(graph);
  assert.equal(cycle, null, cycle && `import cycle: ${cycle.join(' -> ')}`);
  for (const [file, deps] of graph) {
    for (const dep of deps) assert.ok(graph.has(dep), `${file} imports ${dep}, which is not a page module`);
  }
});

// Every module main.js reaches through static imports (main.js itself left out).
function reachableFromMain(graph) {
  const seen = new Set();
  const walk = (node) => {
    for (const next of graph.get(node) || []) {
      if (!seen.has(next)) {
        seen.add(next);
        walk(next);
      }
    }
  };
  walk('main.js');
  return seen;
}

test('index.html preloads exactly the modules main.js imports, so the graph loads in one round', () => {
  const html = readFileSync(join(PAGE, 'index.html'), 'utf8');
  const preloaded = [...html.matchAll(/<link\s+rel="modulepreload"\s+href="([^"]+)"/g)].map((m) => m[1]);
  assert.equal(new Set(preloaded).size, preloaded.length, 'a module is preloaded twice');
  const expected = [...reachableFromMain(pageGraph())].sort();
  assert.deepEqual([...preloaded].sort(), expected);
  assert.ok(html.indexOf('modulepreload') < html.indexOf('src="main.js"'), 'the preloads come before the entry');
});
