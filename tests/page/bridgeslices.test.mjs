// The injected bridge script joining an answer that travels in slices: it runs here in a sandbox
// whose message handler plays the native side (a head, then one slice per request).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

const source = fs.readFileSync(new URL('../../src/shell/bridge_script.cpp', import.meta.url), 'utf8');
const script = source.match(/R"JS\(([\s\S]*?)\)JS"/)[1].replace('__RELEASE__', 'false');

// A page with the bridge installed; `native(message, reply)` answers each posted message: it is
// given the parsed message and returns the reply array (or a promise of it).
function page(native) {
  const posted = [];
  const window = {
    webkit: {
      messageHandlers: {
        kvShell: {
          postMessage(text) {
            const message = JSON.parse(text);
            posted.push(message);
            return Promise.resolve().then(() => native(message));
          },
        },
      },
    },
  };
  window.top = window;
  const context = vm.createContext({ window, performance, setTimeout, console, Promise, JSON, Map, Set, Array });
  vm.runInContext(script, context);
  return { shell: window.__KV_SHELL__, posted };
}

// Cuts a list into slices of `per` records each, as JSON texts.
function slicesOf(list, per) {
  const out = [];
  for (let k = 0; k < list.length; k += per) out.push(JSON.stringify(list.slice(k, k + per)));
  return out;
}

// Plays a native side that answers `name` with `value`: whole, or in slices of `per` records.
function nativeAnswering(answers) {
  const deliveries = new Map();
  return (m) => {
    if (m.cmd === 'slice') {
      const d = deliveries.get(m.args.call);
      if (!d || !(m.args.index < d.length)) return [false, JSON.stringify('回答的分段已不存在')];
      return [true, d[m.args.index]];
    }
    const a = answers[m.args.name];
    if (!a) return [false, JSON.stringify(`unknown ${m.args.name}`)];
    if (a.per === undefined) return [true, JSON.stringify(a.value)];
    const slices = slicesOf(a.value, a.per);
    deliveries.set(m.id, slices);
    return [true, slices.length];
  };
}

const records = Array.from({ length: 23 }, (_, i) => ({
  index: i + 1,
  source_text: ['[1,2]', '"引号"', '反斜杠\\', '😀]},{', '行\n二'][i % 5] + i,
  diffs: i % 2 ? [{ diff_type: 'replace', sub_char: ']', src_char: '[' }] : [],
}));

test('a list in slices resolves with the same value as the whole list', async () => {
  for (const per of [1, 4, 22, 23]) {
    const { shell, posted } = page(nativeAnswering({ big: { value: records, per }, whole: { value: records } }));
    const sliced = await shell.invoke('big', {});
    const whole = await shell.invoke('whole', {});
    assert.deepEqual(JSON.parse(JSON.stringify(sliced)), records, `per ${per}`);
    assert.deepEqual(JSON.parse(JSON.stringify(whole)), records);
    // every slice asked for once, in order
    const asked = posted.filter((m) => m.cmd === 'slice').map((m) => m.args.index);
    assert.deepEqual(asked, Array.from({ length: Math.ceil(records.length / per) }, (_, k) => k), `per ${per}`);
    assert.ok(posted.filter((m) => m.cmd === 'slice').every((m) => m.args.call === posted[0].id));
  }
});

test('invokeText gets the sliced list too, and small answers keep their one message', async () => {
  const { shell, posted } = page(nativeAnswering({ big: { value: records, per: 5 }, small: { value: { ok: 1 } } }));
  assert.equal((await shell.invokeText('big', '{"a":1}')).length, 23);
  assert.deepEqual(JSON.parse(JSON.stringify(await shell.invoke('small', {}))), { ok: 1 });
  assert.equal(posted.filter((m) => m.cmd === 'slice').length, 5);
  assert.equal(posted.at(-1).cmd, 'invoke');
});

test('a slice that fails or is missing fails the call with its message', async () => {
  const cases = [
    { name: 'failing slice', reply: () => [false, JSON.stringify('回答的分段已不存在')], message: '回答的分段已不存在' },
    { name: 'no answer', reply: () => undefined, message: '桌面程序没有回答' },
    { name: 'not a list', reply: () => [true, '{"a":1}'], message: '桌面程序没有回答' },
    { name: 'rejected message', reply: () => Promise.reject(new Error('页面已关闭')), message: '页面已关闭' },
  ];
  for (const c of cases) {
    const { shell } = page((m) => (m.cmd === 'slice' ? (m.args.index === 1 ? c.reply() : [true, '[1]']) : [true, 3]));
    const err = await shell.invoke('big', {}).then(() => null, (e) => e);
    assert.equal(err, c.message, c.name);
  }
});

test('the page takes other answers while the slices arrive', async () => {
  // The native side answers slices only when the test lets it; a small call in between resolves.
  const gates = [];
  const native = nativeAnswering({ big: { value: records, per: 6 }, small: { value: 'v' } });
  const { shell } = page((m) => (m.cmd === 'slice' ? new Promise((r) => gates.push(() => r(native(m)))) : native(m)));
  let big = null;
  const pending = shell.invoke('big', {}).then((v) => { big = v; });
  while (gates.length === 0) await new Promise((r) => setTimeout(r, 1));
  assert.equal(await shell.invoke('small', {}), 'v');
  assert.equal(big, null);
  while (big === null) {
    if (gates.length) gates.shift()();
    await new Promise((r) => setTimeout(r, 1));
  }
  await pending;
  assert.equal(big.length, records.length);
});

test('the stage times of a sliced call count its slices', async () => {
  const { shell } = page((m) => {
    if (m.cmd === 'slice') return [true, JSON.stringify([m.args.index])];
    return [true, 3, JSON.stringify({ marks: {} })];
  });
  shell.timing = true;
  assert.deepEqual([...(await shell.invoke('big', {}))], [0, 1, 2]);
  const t = shell.timings.at(-1);
  assert.equal(t.slices, 3);
  assert.equal(t.bytesIn, 9);
  assert.deepEqual(JSON.parse(JSON.stringify(t.native)), { marks: {} });
});

test('calls settle in the order their last messages arrive, a sliced list before the answer sent after it', async () => {
  // The native side sends an ordered answer right after the last slice; both replies come in together.
  const gates = new Map();
  const native = nativeAnswering({ big: { value: records, per: 12 }, small: { value: 'v' } });
  const { shell } = page((m) => new Promise((r) => {
    const key = m.cmd === 'slice' ? `slice${m.args.index}` : m.args.name;
    if (key === 'big') r(native(m));
    else gates.set(key, () => r(native(m)));
  }));
  const order = [];
  const big = shell.invoke('big', {}).then(() => order.push('big'));
  const small = shell.invoke('small', {}).then(() => order.push('small'));
  const until = async (key) => { while (!gates.has(key)) await new Promise((r) => setTimeout(r, 1)); };
  await until('slice1');
  gates.get('slice0')();
  await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(order, []);
  gates.get('slice1')();
  gates.get('small')();
  await Promise.all([big, small]);
  assert.deepEqual(order, ['big', 'small']);
});
