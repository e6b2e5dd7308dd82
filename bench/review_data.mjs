// Builds a long programme for the review benchmark: a script and its SRT, one subtitle in three misheard.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// The engine's homophone groups, read from its table (one u8"..." literal per group).
const KV_HOMOPHONE_GROUPS = (() => {
  const text = readFileSync(new URL('../src/align/char_groups.cpp', import.meta.url), 'utf8');
  const table = text.slice(text.indexOf('kHomophoneGroups'), text.indexOf('};', text.indexOf('kHomophoneGroups')));
  return [...table.matchAll(/u8"([^"]*)"/g)].map((m) => m[1]);
})();

const COMMON = '我们今天来聊一下这个问题其实很多人都会遇到在生活中工作里学习上所以大家要注意方法' +
  '比如说时间管理就是非常重要的一个能力如果你能够把每天的事情安排好那么效率自然会提高' +
  '另外还有沟通表达团队合作以及持续思考这些都是成长过程当中必须面对的课题希望对你有帮助' +
  '城市发展经济科技文化历史教育健康环境交通旅行音乐电影阅读写作运动饮食家庭朋友未来计划';

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

const pad = (n, w = 2) => String(n).padStart(w, '0');
const srtTime = (ms) => `${pad(Math.floor(ms / 3600000))}:${pad(Math.floor(ms / 60000) % 60)}:` +
  `${pad(Math.floor(ms / 1000) % 60)},${pad(ms % 1000, 3)}`;

// A script of n sentences and an SRT of n subtitles over two hours; every third subtitle has a misheard character.
export function KV_benchProgramme(n = 2000, seed = 7) {
  const rand = rng(seed);
  const pick = (s) => s[Math.floor(rand() * s.length)];
  const homo = new Map();
  for (const g of KV_HOMOPHONE_GROUPS) for (const ch of g) homo.set(ch, g);
  const sentences = [];
  for (let i = 0; i < n; i++) {
    const len = 12 + Math.floor(rand() * 10);
    let s = '';
    for (let k = 0; k < len; k++) s += pick(COMMON);
    sentences.push(s);
  }
  const script = sentences.map((s) => `${s.slice(0, 6)}，${s.slice(6)}。`).join('\n');
  const span = Math.floor((2 * 3600 * 1000) / n);
  const blocks = sentences.map((s, i) => {
    let text = s;
    if (i % 3 === 1) {
      const chars = [...s];
      let at = chars.findIndex((c) => (homo.get(c) || '').length > 1);
      if (at < 0) at = 3;
      const group = homo.get(chars[at]);
      chars[at] = group ? [...group].find((c) => c !== chars[at]) : '嗯';
      text = chars.join('');
    }
    const start = i * span;
    return `${i + 1}\n${srtTime(start)} --> ${srtTime(start + span - 200)}\n${text.slice(0, 6)}，${text.slice(6)}。\n`;
  });
  return { script, srt: blocks.join('\n') };
}

// Writes programme.srt and programme.txt into dir; returns their paths.
export function KV_writeBenchProgramme(dir, n) {
  const { script, srt } = KV_benchProgramme(n);
  const sub = join(dir, 'programme.srt');
  const src = join(dir, 'programme.txt');
  writeFileSync(sub, srt);
  writeFileSync(src, script);
  return { sub, src };
}
