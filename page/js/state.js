// The page's one state record (the current run) and the write-back of the current batch file.

export const state = {
  step: 1,
  subs: [],
  subPath: null,
  subName: '',
  format: '',
  encoding: undefined,
  source: '',
  sourceName: '',
  sourceChars: 0,
  results: [],
  applied: new Set(),
  running: false,
  batch: [],
  cur: 0,
  preset: '通用',
};

// Writes the current file's subtitles, results, applied set, format, name and encoding back
// into its batch item (there is none after a history record was loaded into an empty batch).
export function KV_batchSaveCur() {
  const item = state.batch[state.cur];
  if (!item) return;
  item.subs = state.subs;
  item.results = state.results;
  item.applied = state.applied;
  item.format = state.format;
  item.name = state.subName;
  item.encoding = state.encoding;
}
