// The word dictionary as a CSV file (header 错误写法,正确写法): reading with the restore's rules for
// malformed pairs and the 500-entry bound, and writing. Pure; lintora-check reads the same format
// and tests/data/shared_cases/dict_csv.json holds the cases both sides run.
import { KV_WS_CLASS } from '../review/passes.js';
import { KV_DICT_MAX } from './dictcore.js';

export const KV_DICT_CSV_HEADER = '错误写法,正确写法';
const TRIM_RE = new RegExp('^[' + KV_WS_CLASS + ']+|[' + KV_WS_CLASS + ']+$', 'g');
const trim = (s) => s.replace(TRIM_RE, '');

// RFC 4180 records with the 1-based line each starts on; CR LF, LF and CR end a record outside quotes.
function readRecords(text) {
  const records = [];
  let line = 1;
  let at = 0;
  const n = text.length;
  while (at < n) {
    const rec = { line, fields: [] };
    let ended = false;
    while (!ended) {
      let field = '';
      if (at < n && text[at] === '"') {
        at++;
        while (at < n) {
          const c = text[at];
          if (c === '"') {
            if (text[at + 1] === '"') {
              field += '"';
              at += 2;
              continue;
            }
            at++;
            break;
          }
          if (c === '\n' || (c === '\r' && text[at + 1] !== '\n')) line++;
          field += c;
          at++;
        }
      }
      while (at < n && text[at] !== ',' && text[at] !== '\n' && text[at] !== '\r') field += text[at++];
      rec.fields.push(field);
      if (at >= n) {
        ended = true;
      } else if (text[at] === ',') {
        at++;
      } else {
        at += text[at] === '\r' && text[at + 1] === '\n' ? 2 : 1;
        line++;
        ended = true;
      }
    }
    records.push(rec);
  }
  return records;
}

const isBlank = (r) => r.fields.length === 1 && trim(r.fields[0]) === '';

// { pairs, skipped: [{ line, reason: 'columns' | 'empty' | 'limit' }] }, or { error } when the first
// line is not the header. Fields are trimmed; blank lines are ignored.
export function KV_parseDictCsv(text) {
  const body = String(text ?? '').replace(/^\uFEFF/, '');
  const records = readRecords(body);
  let k = 0;
  while (k < records.length && isBlank(records[k])) k++;
  const head = records[k];
  if (!head || head.fields.length !== 2 || trim(head.fields[0]) !== '错误写法' || trim(head.fields[1]) !== '正确写法') {
    return { error: `第 ${head ? head.line : 1} 行应为表头「${KV_DICT_CSV_HEADER}」` };
  }
  const pairs = [];
  const skipped = [];
  for (k++; k < records.length; k++) {
    const rec = records[k];
    if (isBlank(rec)) continue;
    if (rec.fields.length !== 2) {
      skipped.push({ line: rec.line, reason: 'columns' });
      continue;
    }
    const wrong = trim(rec.fields[0]);
    const right = trim(rec.fields[1]);
    if (!wrong || !right) {
      skipped.push({ line: rec.line, reason: 'empty' });
      continue;
    }
    if (pairs.length >= KV_DICT_MAX) {
      skipped.push({ line: rec.line, reason: 'limit' });
      continue;
    }
    pairs.push([wrong, right]);
  }
  return { pairs, skipped };
}

const quoteIfNeeded = (s) => (/[",\r\n]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s);

// The file text: byte-order mark, header, one pair per line, CR LF.
export function KV_formatDictCsv(dict) {
  let out = '\uFEFF' + KV_DICT_CSV_HEADER + '\r\n';
  for (const e of dict) {
    if (!Array.isArray(e)) continue;
    out += quoteIfNeeded(String(e[0] ?? '')) + ',' + quoteIfNeeded(String(e[1] ?? '')) + '\r\n';
  }
  return out;
}

// "已跳过 2 行：第 3 行（列数不是 2）、…"; empty when nothing was skipped.
export function KV_dictSkippedMessage(skipped) {
  if (!skipped || !skipped.length) return '';
  const parts = [];
  let limitFirst = 0;
  let limitCount = 0;
  for (const s of skipped) {
    if (s.reason === 'limit') {
      if (limitCount++ === 0) limitFirst = s.line;
      continue;
    }
    parts.push(`第 ${s.line} 行` + (s.reason === 'columns' ? '（列数不是 2）' : '（有一边为空）'));
  }
  let list = parts.slice(0, 10).join('、');
  if (parts.length > 10) list += '等';
  if (limitCount > 0) {
    if (list) list += '；';
    list += `第 ${limitFirst} 行起 ${limitCount} 行（超出 500 条上限）`;
  }
  return `已跳过 ${skipped.length} 行：${list}`;
}
