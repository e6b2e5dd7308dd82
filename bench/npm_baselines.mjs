// The npm programs that the whole-process benchmark (bench/whole_process_bench.mjs) runs beside
// lintora-cmd, each doing the same job from input file to JSON on standard output:
//   node bench/npm_baselines.mjs dmp ARGS.json   diff-match-patch (no time limit) of the joined
//       subtitle texts against the script, each subtitle's run of the script found with diff_xIndex;
//   node bench/npm_baselines.mjs srt-parser-2|plussub|subtitle FILE.srt   one SRT parser.
import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const [mode, file] = process.argv.slice(2);
let out;
if (mode === 'dmp') {
  const DMP = require('diff-match-patch');
  const args = JSON.parse(fs.readFileSync(file, 'utf8'));
  const texts = args.subtitles.map((s) => s.text);
  const dmp = new DMP();
  dmp.Diff_Timeout = 0;
  const diffs = dmp.diff_main(texts.join(''), args.source);
  out = [];
  let pos = 0;
  for (const t of texts) {
    const a = dmp.diff_xIndex(diffs, pos);
    const b = dmp.diff_xIndex(diffs, pos + t.length);
    out.push(args.source.slice(a, b));
    pos += t.length;
  }
} else {
  const text = fs.readFileSync(file, 'utf8');
  if (mode === 'srt-parser-2') {
    const Parser = require('srt-parser-2').default;
    out = new Parser().fromSrt(text);
  } else if (mode === 'plussub') {
    out = require('@plussub/srt-vtt-parser').parse(text).entries;
  } else if (mode === 'subtitle') {
    out = (await import('subtitle')).parseSync(text);
  } else {
    console.error(`unknown mode ${mode}`);
    process.exit(2);
  }
}
process.stdout.write(JSON.stringify(out) + '\n');
