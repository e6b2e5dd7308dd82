// A page script that starts the check of the loaded files and, while it runs, keeps calling a
// trivial command and records every change of the progress strip. Used by the end-to-end test of a
// long check and by the window benchmark.
export const RUN_PROBE = `
  const [review, bridge] = await Promise.all([import('./js/review/review.js'), import('./js/bridge/bridge.js')]);
  const fill = document.getElementById('progress-fill');
  const t0 = performance.now();
  const widths = [];
  const seen = () => {
    const w = fill.style.width;
    if (!widths.length || widths[widths.length - 1].w !== w) widths.push({ w, t: performance.now() - t0 });
  };
  const observer = new MutationObserver(seen);
  observer.observe(fill, { attributes: true, attributeFilter: ['style'] });
  const events = [];
  const unlisten = await bridge.KV_listen('align-progress', (ev) => {
    events.push({ done: ev.payload.done, total: ev.payload.total, t: performance.now() - t0 });
  });
  let runEnd = -1;
  const run = review.KV_runAlign().then(() => { runEnd = performance.now() - t0; });
  // Trivial calls while the check runs: only those answered before it ends count.
  const calls = [];
  while (runEnd < 0) {
    const c0 = performance.now();
    await bridge.KV_invoke('kv_app_version', {});
    const c1 = performance.now();
    if (runEnd < 0) calls.push({ ms: c1 - c0, t: c1 - t0 });
    await new Promise((r) => setTimeout(r, 20));
  }
  await run;
  observer.disconnect();
  unlisten();
  // The next command right after the check: it must not wait long behind the automatic save.
  const l0 = performance.now();
  const listed = await bridge.KV_invoke('kv_history_list', {});
  const listMs = performance.now() - l0;
  return { runMs: runEnd, widths, events, calls, listMs, listed: listed.length,
    rows: document.querySelectorAll('#list .row').length };
`;
