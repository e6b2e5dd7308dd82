// Which chunks of a long list to keep in the document (pure): the list's chunks stand one below the
// other with the given heights; the window is the run of chunks that meets a band of the list.

// The chunks [a, b) that meet the band from top to bottom (pixels from the list's top); at least one
// chunk, the last one when the band lies below the list, the first when above.
export function KV_chunkRange(heightOf, count, top, bottom) {
  if (count <= 0) return [0, 0];
  let y = 0;
  let a = 0;
  while (a < count - 1 && y + heightOf(a) <= top) y += heightOf(a++);
  let b = a;
  while (b < count && y < bottom) y += heightOf(b++);
  return [a, Math.max(b, a + 1)];
}
