// Stage times of one check or import, kept only while the shell's timing flag is on (benchmarks
// set it); otherwise the clock does nothing.
import { KV_getShell } from './bridge.js';

const IDLE = { mark() {}, done() {} };

// A clock started now: mark(stage) notes the time since the start, done() files the marks in the
// shell's `stages` list as { name, start, marks: [[stage, ms], ...] }.
export function KV_stageClock(name) {
  const shell = KV_getShell();
  if (!shell || shell.timing !== true) return IDLE;
  const start = performance.now();
  const marks = [];
  return {
    mark(stage) { marks.push([stage, performance.now() - start]); },
    done() { (shell.stages ||= []).push({ name, start, marks }); },
  };
}
