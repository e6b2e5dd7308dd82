// Page entry: waits for the shell, binds every part and links them, shows the version, schedules the
// silent update check. The parts do not import each other: what one needs of another is passed here.
import { KV_shellReady, KV_invoke } from './js/bridge/bridge.js';
import { KV_errorText } from './js/bridge/errors.js';
import { KV_bindWorkflow, KV_batchRenderChips, KV_batchApply } from './js/workflow/workflow.js';
import { initReview, KV_renderResults, KV_clearReview, KV_showReviewTools } from './js/review/review.js';
import { initReviewTools } from './js/review/reviewtools.js';
import { initSidePanel } from './js/review/sidepanel.js';
import { initExport, KV_renderSummary, KV_resetAll, KV_startOver } from './js/export/export.js';
import { initDialogs } from './js/workflow/dialogs.js';
import { KV_saveHistory } from './js/history/history.js';
import { checkUpdate, showChangelog } from './js/service/service.js';
import { KV_bindOpenedFiles } from './js/bridge/opened.js';
import { initKeepWork, KV_keepWorkExported, KV_keepWorkDiscard, KV_keepWorkCheck } from './js/history/keepwork.js';
import { KV_settings } from './js/bridge/settings.js';
import { initMedia } from './js/media/media.js';

async function KV_start() {
  try {
    await KV_shellReady();
  } catch (err) {
    const empty = document.getElementById('list-empty');
    if (empty) empty.textContent = `初始化失败：${KV_errorText(err)}`;
    return;
  }
  const showChecked = () => { KV_renderResults(); KV_showReviewTools(true); };
  // An import that empties the review may leave nothing unexported: the kept review follows.
  const clearResults = (text) => { KV_clearReview(text); KV_keepWorkCheck(); };
  KV_bindWorkflow({ showResults: showChecked, clearResults, renderSummary: KV_renderSummary, resetAll: KV_resetAll,
    saveHistory: KV_saveHistory, startOver: KV_startOver });
  initReview({ renderBatchChips: KV_batchRenderChips, saveHistory: KV_saveHistory });
  KV_bindOpenedFiles();
  initReviewTools();
  initSidePanel();
  initExport({ saveHistory: KV_saveHistory, exported: KV_keepWorkExported, discarded: KV_keepWorkDiscard });
  initDialogs({ showResults: KV_renderResults, renderSummary: KV_renderSummary });
  initKeepWork({ applyBatch: KV_batchApply, showResults: showChecked, clearResults: KV_clearReview,
    saveHistory: KV_saveHistory });
  initMedia();
  const tag = document.getElementById('ver-tag');
  try {
    const version = await KV_invoke('kv_app_version', {});
    tag.textContent = `v${version}`;
  } catch (_) {
    // Without an answer the tag shows the version the page was built with.
    const { version } = await KV_settings();
    if (version) tag.textContent = `v${version}`;
  }
  tag.title = '点击查看最新版本日志';
  tag.addEventListener('click', () => { showChangelog(); });
  setTimeout(() => { checkUpdate(true); }, 4000);
}

KV_start();
