import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_markChangelogItem } from '../../page/js/service/changelogmarks.js';

const span = (cls, t) => `<span class="${cls}">${t}</span>`;

test('changelog highlighting', () => {
  const cases = [
    { name: 'stops at the full-width comma', input: '检出率提升至 98%，误报更少',
      expected: `${span('t-num', '检出率提升至 98%')}，误报更少` },
    { name: 'at most 16 characters after 检出率', input: '检出率一二三四五六七八九十甲乙丙丁戊己庚',
      expected: `${span('t-num', '检出率一二三四五六七八九十甲乙丙丁戊己')}庚` },
    { name: 'stops at each of the other stop marks', input: '检出率高。检出率高；检出率高、完',
      expected: `${span('t-num', '检出率高')}。${span('t-num', '检出率高')}；${span('t-num', '检出率高')}、完` },
    { name: 'stops before markup of an earlier pass', input: '检出率配合一键修复',
      expected: `${span('t-num', '检出率配合')}${span('t-em', '一键')}修复` },
    { name: 'the longer safe phrase wins over its parts', input: '全程不联网、不上传，全程本地处理',
      expected: `${span('t-safe', '全程不联网、不上传')}，${span('t-safe', '全程本地处理')}` },
    { name: 'free and lasting', input: '完全免费且永久有效', expected: `${span('t-hl', '完全免费')}且${span('t-hl', '永久有效')}` },
    { name: 'every em word, every occurrence', input: '批量高精度批量；数字签名与自动检测更新',
      expected: `${span('t-em', '批量')}${span('t-em', '高精度')}${span('t-em', '批量')}；${span('t-em', '数字签名')}与${span('t-em', '自动检测更新')}` },
    { name: 'text is escaped first', input: '<b>一键</b> & "x"',
      expected: `&lt;b&gt;${span('t-em', '一键')}&lt;/b&gt; &amp; &quot;x&quot;` },
    { name: 'characters above U+FFFF count once', input: '检出率😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀',
      expected: `${span('t-num', '检出率' + '😀'.repeat(16))}😀` },
    { name: 'null is empty', input: null, expected: '' },
  ];
  for (const c of cases) assert.equal(KV_markChangelogItem(c.input), c.expected, c.name);
});
