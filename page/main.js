// Page entry: waits for the shell, binds every part, shows the version, schedules the silent update check.
import { KV_shellReady, KV_invoke } from './js/bridge.js';
import { KV_bindWorkflow } from './js/workflow.js';
import { KV_bindOpenedFiles } from './js/opened.js';
import { initReview } from './js/review.js';
import { initExport } from './js/export.js';
import * as dialogs from './js/dialogs.js';

const { initDialogs } = dialogs;

async function KV_start() {
  try {
    await KV_shellReady();
  } catch (err) {
    const empty = document.getElementById('list-empty');
    if (empty) empty.textContent = `初始化失败：${err?.message ?? err}`;
    return;
  }
  KV_bindWorkflow();
  KV_bindOpenedFiles();
  initReview();
  initExport();
  initDialogs();
  const tag = document.getElementById('ver-tag');
  try {
    const version = await KV_invoke('kv_app_version', {});
    tag.textContent = `v${version}`;
  } catch (_) {
    // The tag keeps its text.
  }
  tag.title = '点击查看最新版本日志';
  tag.addEventListener('click', () => dialogs.showChangelog?.());
  setTimeout(() => { dialogs.checkUpdate?.(true); }, 4000);
}

KV_start();
