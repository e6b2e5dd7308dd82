// Error values of the page: the text shown for an error, and the native message against the page's own fallback.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KV_CommandError, KV_toError, KV_errorText, KV_commandText } from '../../page/js/bridge/errors.js';

test('the text of an error', () => {
  const cases = [
    { name: 'native message', err: new KV_CommandError('写入失败：Permission denied (os error 13)'), text: '写入失败：Permission denied (os error 13)' },
    { name: 'page error', err: new Error('结果格式不正确'), text: '结果格式不正确' },
    { name: 'a bare text', err: '记录不存在', text: '记录不存在' },
    { name: 'something else', err: 42, text: '42' },
    { name: 'nothing', err: undefined, text: 'undefined' },
  ];
  for (const c of cases) assert.equal(KV_errorText(c.err), c.text, c.name);
});

test('a shell rejection becomes an Error; an Error stays the same object', () => {
  const native = KV_toError('已取消下载');
  assert.ok(native instanceof KV_CommandError);
  assert.ok(native instanceof Error);
  assert.equal(native.message, '已取消下载');
  assert.equal(native.name, 'KV_CommandError');
  assert.equal(KV_toError(7).message, '7');
  const own = new RangeError('x');
  assert.equal(KV_toError(own), own);
});

test('only native failures show their message; the page\'s own failures show the fallback', () => {
  assert.equal(KV_commandText(KV_toError('网络异常：timeout'), '请重试'), '网络异常：timeout');
  assert.equal(KV_commandText(KV_toError(''), '请重试'), '');
  assert.equal(KV_commandText(new Error('未找到桌面程序接口（__KV_SHELL__）'), '请重试'), '请重试');
  assert.equal(KV_commandText('网络异常：timeout', '请重试'), '请重试');
});

test('system failures are said in Chinese with the file name, the original text kept for the detail line', async () => {
  const { KV_systemError, KV_errorLines } = await import('../../page/js/bridge/errors.js');
  const cases = [
    ['读取字幕文件失败：No such file or directory (os error 2)', '/v/ep01.srt', '读取字幕文件失败：文件不存在（ep01.srt）'],
    ['写入失败：Permission denied (os error 13)', '/out/a.srt', '写入失败：没有权限（a.srt）'],
    ['写入失败：No space left on device (os error 28)', '/out/a.html', '写入失败：磁盘已满（a.html）'],
    // the program already said it: only the name is added
    ['写入失败：磁盘已满 (os error 28)', '/out/b.srt', '写入失败：磁盘已满（b.srt）'],
    ['Could not resolve host: lintora.example.com', null, '无法连接服务器，请检查网络'],
    ['Failed to connect to 127.0.0.1 port 9: Connection refused', null, '无法连接服务器，请检查网络'],
  ];
  for (const [message, path, text] of cases) {
    assert.deepEqual(KV_systemError(message, path), { text, detail: message }, message);
  }
  assert.equal(KV_systemError('记录不存在', '/x'), null, 'the program\'s own messages stay as they are');
  assert.equal(KV_errorLines(new KV_CommandError('写入失败：Permission denied (os error 13)'), '/o/r.csv'),
    '写入失败：没有权限（r.csv）\n详情：写入失败：Permission denied (os error 13)');
  assert.equal(KV_errorLines('不是文本原文：a.png'), '不是文本原文：a.png');
});
