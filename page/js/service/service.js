// The maker's web service from the page: feedback, public reviews, the version check, the update
// toast and dialog with download and launch, and the changelog dialog.
import { KV_invoke } from '../bridge/bridge.js';
import { KV_CommandError, KV_commandText } from '../bridge/errors.js';
import { KV_nowStr } from '../workflow/util.js';
import { KV_openModal, KV_closeModal } from '../workflow/modal.js';
import {
  KV_versionTagView, KV_toastView, KV_changelogHtml, KV_firstEntry, KV_reviewSummaryHtml, KV_reviewListHtml,
  KV_feedbackParse, KV_feedbackPush, KV_feedbackCheck, KV_feedbackHistoryView,
} from './servicedata.js';
import { KV_tell } from '../workflow/ask.js';

const $ = (id) => document.getElementById(id);
const FEEDBACK_KEY = 'kv-feedback-history';
const DISMISS_KEY = 'ut-dismissed';
const REVIEW_KEY = 'KV_lintora';

// The last successful check's information, and whether an installer download is under way.
let lastInfo = null;
let downloading = false;

// ---- Feedback --------------------------------------------------------------------------------

function loadFeedback() {
  try {
    return KV_feedbackParse(localStorage.getItem(FEEDBACK_KEY));
  } catch (_) {
    return [];
  }
}

function saveFeedback(list) {
  try {
    localStorage.setItem(FEEDBACK_KEY, JSON.stringify(list));
  } catch (_) {
    // Storage errors are ignored.
  }
}

function renderFeedbackHistory() {
  const view = KV_feedbackHistoryView(loadFeedback());
  $('fb-count').textContent = view.count;
  $('fb-list').innerHTML = view.html;
}

async function sendFeedback() {
  const btn = $('fb-submit');
  const err = $('fb-err');
  const contentEl = $('fb-content');
  const category = $('fb-category').value;
  const content = contentEl.value.trim();
  const contact = $('fb-contact').value.trim();
  const problem = KV_feedbackCheck(content);
  if (problem) {
    err.textContent = problem;
    if (!content) contentEl.focus();
    return;
  }
  btn.disabled = true;
  btn.textContent = '提交中…';
  err.textContent = '';
  try {
    await KV_invoke('kv_feedback', { category, content, contact, title: '', priority: 1 });
    saveFeedback(KV_feedbackPush(loadFeedback(), { time: KV_nowStr(), category, content }));
    renderFeedbackHistory();
    KV_FEEDBACK.close();
    KV_tell('反馈已提交成功，感谢你的宝贵意见！');
  } catch (e) {
    err.textContent = KV_commandText(e, '提交失败，请重试');
  } finally {
    btn.disabled = false;
    btn.textContent = '提交反馈';
  }
}

// The feedback dialog.
export const KV_FEEDBACK = {
  open() {
    $('fb-category').value = '功能建议';
    $('fb-content').value = '';
    $('fb-contact').value = '';
    $('fb-err').textContent = '';
    KV_openModal('feedback-modal');
    renderFeedbackHistory();
    $('fb-content').focus();
  },
  close() {
    KV_closeModal('feedback-modal');
  },
  bind() {
    $('btn-feedback').addEventListener('click', () => KV_FEEDBACK.open());
    $('fb-cancel').addEventListener('click', () => KV_FEEDBACK.close());
    $('fb-submit').addEventListener('click', () => { sendFeedback(); });
  },
};

// ---- Reviews ---------------------------------------------------------------------------------

// The public reviews dialog.
export const KV_REVIEWS = {
  open() {
    KV_openModal('review-modal');
    return KV_REVIEWS.load();
  },
  close() {
    KV_closeModal('review-modal');
  },
  async load() {
    const sum = $('rv-summary');
    const list = $('rv-list');
    try {
      const ans = await KV_invoke('kv_reviews', { key: REVIEW_KEY });
      sum.innerHTML = KV_reviewSummaryHtml(ans);
      list.innerHTML = KV_reviewListHtml(ans);
    } catch (e) {
      sum.textContent = `评价加载失败：${KV_commandText(e, '请重试')}`;
      list.innerHTML = '';
    }
  },
  bind() {
    $('btn-review').addEventListener('click', () => { KV_REVIEWS.open(); });
    $('rv-close').addEventListener('click', () => KV_REVIEWS.close());
  },
};

// ---- Updates ---------------------------------------------------------------------------------

function dismissed() {
  try {
    return sessionStorage.getItem(DISMISS_KEY) === '1';
  } catch (_) {
    return false;
  }
}

function dismissToast() {
  $('update-toast').hidden = true;
  try {
    sessionStorage.setItem(DISMISS_KEY, '1');
  } catch (_) {
    // Without storage the toast is still hidden for now.
  }
}

function renderToast(info) {
  const toast = $('update-toast');
  if (!info.has_update || dismissed()) {
    toast.hidden = true;
    return;
  }
  const view = KV_toastView(info);
  $('ut-title').textContent = view.title;
  $('ut-sub').textContent = view.sub;
  $('ut-cl').innerHTML = view.clHtml;
  toast.hidden = false;
}

function renderTag(info) {
  const tag = $('ver-tag');
  const view = KV_versionTagView(info);
  tag.classList.remove('ok', 'warn');
  tag.classList.add(view.cls);
  tag.textContent = view.text;
  tag.title = view.title;
}

// Asks the service for the newest version; silent checks show nothing when they fail.
export async function checkUpdate(silent = false) {
  let info;
  try {
    info = await KV_invoke('kv_check_update', {});
  } catch (e) {
    if (silent) return;
    $('up-info').textContent = '';
    $('up-cl').innerHTML = '';
    $('up-go').hidden = true;
    $('up-title').textContent = '检查更新';
    $('up-err').textContent = `检查更新失败：${KV_commandText(e, '请检查网络')}`;
    KV_openModal('update-modal');
    return;
  }
  lastInfo = info;
  renderTag(info);
  renderToast(info);
  if (!silent) showUpdate(info);
}

// The update dialog for one check's information.
export function showUpdate(info = lastInfo) {
  if (!info) return;
  $('up-err').textContent = '';
  const go = $('up-go');
  if (!info.has_update) {
    $('up-title').textContent = '已是最新版本';
    $('up-info').textContent = `当前版本 v${info.current_version}，已是最新版本。`;
    $('up-cl').innerHTML = '';
    go.hidden = true;
  } else {
    $('up-title').textContent = '发现新版本';
    $('up-info').textContent = `当前 v${info.current_version} → 最新 v${info.latest_version}`;
    $('up-cl').innerHTML = KV_changelogHtml(KV_firstEntry(info));
    go.hidden = false;
    if (!downloading) {
      go.disabled = false;
      go.textContent = '立即更新';
    }
  }
  KV_openModal('update-modal');
}

// Downloads the new installer to a place the user chooses and starts it; the program then ends.
export async function doUpdate() {
  if (downloading || !lastInfo) return;
  downloading = true;
  const go = $('up-go');
  const err = $('up-err');
  go.disabled = true;
  go.textContent = '下载中…';
  err.textContent = '';
  try {
    const path = await KV_invoke('kv_download_update', { latestVersion: lastInfo.latest_version });
    await KV_invoke('kv_launch_installer', { path });
  } catch (e) {
    downloading = false;
    go.disabled = false;
    go.textContent = '立即更新';
    if (e instanceof KV_CommandError && e.message === '已取消下载') return;
    err.textContent = `更新失败：${KV_commandText(e, '请重试')}`;
  }
}

// The changelog dialog: the latest entry, checking first when nothing is known yet.
export async function showChangelog() {
  const err = $('cl-err');
  const box = $('cl-box');
  err.textContent = '';
  let info = lastInfo;
  if (!info || !Array.isArray(info.changelog) || info.changelog.length === 0) {
    try {
      info = await KV_invoke('kv_check_update', {});
      lastInfo = info;
    } catch (e) {
      box.innerHTML = '';
      err.textContent = `更新日志获取失败：${KV_commandText(e, '请检查网络')}`;
      KV_openModal('changelog-modal');
      return;
    }
  }
  const entry = KV_firstEntry(info);
  if (entry) {
    box.innerHTML = KV_changelogHtml(entry);
  } else {
    box.innerHTML = '';
    err.textContent = '更新日志获取失败：暂无更新日志';
  }
  KV_openModal('changelog-modal');
}

// Binds the footer buttons, the update dialog and the toast.
export function KV_bindService() {
  KV_FEEDBACK.bind();
  KV_REVIEWS.bind();
  $('btn-check-update').addEventListener('click', () => { checkUpdate(false); });
  $('btn-changelog').addEventListener('click', () => { showChangelog(); });
  $('up-later').addEventListener('click', () => KV_closeModal('update-modal'));
  $('up-go').addEventListener('click', () => { doUpdate(); });
  $('cl-close').addEventListener('click', () => KV_closeModal('changelog-modal'));
  const toast = $('update-toast');
  $('ut-close').addEventListener('click', (ev) => {
    ev.stopPropagation();
    dismissToast();
  });
  toast.addEventListener('click', () => {
    dismissToast();
    showUpdate(lastInfo);
  });
}
