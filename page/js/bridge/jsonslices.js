// JSON text of a large value built a slice at a time, handing the page's thread back between slices,
// so a long text (a history record of a long programme) never holds the window in one piece.

import { KV_nextTask } from './slices.js';

// The same text as JSON.stringify(value) for plain objects, arrays and JSON values; arrays longer
// than sliceItems are written sliceItems elements at a time, awaiting pause() after each slice.
export async function KV_jsonInSlices(value, opts = {}) {
  return (await KV_jsonPartsInSlices(value, opts)).join('');
}

// The same text as its pieces in order, not joined (a long text is posted in parts from them).
export async function KV_jsonPartsInSlices(value, { sliceItems = 500, pause = KV_nextTask } = {}) {
  const parts = [];
  const put = async (v) => {
    if (Array.isArray(v) && v.length > sliceItems) {
      parts.push('[');
      for (let i = 0; i < v.length; i += sliceItems) {
        const slice = JSON.stringify(v.slice(i, i + sliceItems));
        parts.push(i ? ',' : '', slice.slice(1, -1));
        await pause();
      }
      parts.push(']');
      return;
    }
    if (v !== null && typeof v === 'object' && !Array.isArray(v) && typeof v.toJSON !== 'function') {
      parts.push('{');
      let first = true;
      for (const [key, member] of Object.entries(v)) {
        // left out exactly as JSON.stringify leaves them out of an object
        if (member === undefined || typeof member === 'function' || typeof member === 'symbol') continue;
        parts.push(first ? '' : ',', JSON.stringify(key), ':');
        first = false;
        await put(member);
      }
      parts.push('}');
      return;
    }
    parts.push(JSON.stringify(v) ?? 'null');
  };
  await put(value);
  return parts;
}
