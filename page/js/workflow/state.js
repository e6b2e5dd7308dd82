// The page's one state record (the current run), its reset and the write-back of the current batch file.

// The state of a page with no run: every field and its starting value.
function KV_initialState() {
  return {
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
    historyId: null,
    running: false,
    batch: [],
    cur: 0,
    preset: '通用',
  };
}

export const state = KV_initialState();

// Empties the current run: every field back to its starting value except the chosen preset and the
// running flag (a run under way clears it itself).
export function KV_resetState() {
  const { preset, running } = state;
  Object.assign(state, KV_initialState(), { preset, running });
}

// Writes the current file's subtitles, results, applied set, format, name and encoding back
// into its batch item (there is none after a history record was loaded into an empty batch).
export function KV_batchSaveCur() {
  const item = state.batch[state.cur];
  if (!item) return;
  item.subs = state.subs;
  item.results = state.results;
  item.applied = state.applied;
  item.historyId = state.historyId;
  item.format = state.format;
  item.name = state.subName;
  item.encoding = state.encoding;
}

// Forgets the results a new import makes stale. A new subtitle batch brings fresh items, so only the
// current run is emptied; a new source makes every file's check stale, so each batch item loses its
// results, applied set and checked mark too.
export function KV_dropResults(st, { source = false } = {}) {
  st.results = [];
  st.applied = new Set();
  st.historyId = null;
  if (!source) return;
  for (const item of st.batch) {
    item.historyId = null;
    item.results = st.batch[st.cur] === item ? st.results : [];
    item.applied = st.batch[st.cur] === item ? st.applied : new Set();
    item.aligned = false;
  }
}
