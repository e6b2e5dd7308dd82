// Long work on the page's thread done a slice at a time: between slices the thread goes back to the
// event loop, so the window paints, answers clicks and receives its calls' answers meanwhile.

// Time one slice may take before the thread is handed back.
export const KV_SLICE_MS = 10;

// Resolves in a later task of the event loop. A message channel rather than a timer: nested timers
// are held back 4 ms each, which a long list of slices would add up.
export function KV_nextTask() {
  if (typeof MessageChannel !== 'function') return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });
}

const clock = () => (typeof performance === 'object' ? performance.now() : Date.now());

// A slicer: due() says whether the current slice has used its time, pause() hands the thread back and
// starts the next slice. now and pause can be replaced (tests).
export function KV_slicer({ budgetMs = KV_SLICE_MS, now = clock, pause = KV_nextTask } = {}) {
  let start = now();
  return {
    now,
    due() { return now() - start >= budgetMs; },
    async pause() {
      await pause();
      start = now();
    },
    // Hands the thread back only when the slice has used its time.
    async maybePause() {
      if (now() - start >= budgetMs) await this.pause();
    },
  };
}

// Calls fn(from, to) over the positions [0, count) in consecutive ranges, handing the thread back
// between ranges when the slice's time is used. Ranges grow while they are cheap and shrink when one
// took more than half a slice, so rows of any cost keep every slice short.
export async function KV_sliceRanges(count, fn, slicer = KV_slicer()) {
  let size = 16;
  let at = 0;
  while (at < count) {
    const to = Math.min(count, at + size);
    const t0 = slicer.now();
    fn(at, to);
    const spent = slicer.now() - t0;
    if (spent < KV_SLICE_MS / 4) size = Math.min(size * 2, 4096);
    else if (spent > KV_SLICE_MS / 2) size = Math.max(1, size >> 1);
    at = to;
    if (at < count && slicer.due()) await slicer.pause();
  }
}

// Runs a generator to its end in one piece; returns its value.
export function KV_runWhole(steps) {
  let s = steps.next();
  while (!s.done) s = steps.next();
  return s.value;
}

// Runs a generator a slice at a time: every yield is a place where the thread may be handed back.
export async function KV_runSliced(steps, slicer = KV_slicer()) {
  let s = steps.next();
  while (!s.done) {
    if (slicer.due()) await slicer.pause();
    s = steps.next();
  }
  return s.value;
}
