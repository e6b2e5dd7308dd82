// The dialogs beside the workflow: binds history, service and policy dialogs and the mask closing.
import { KV_invoke } from '../bridge/bridge.js';
import { KV_escapeHtml } from './util.js';
import { KV_openModal, KV_closeModal, KV_bindMaskClose, KV_bindLayers } from './modal.js';
import { KV_HISTORY } from '../history/history.js';
import { KV_bindService } from '../service/service.js';
import { KV_settings } from '../bridge/settings.js';
import { KV_bindTheme } from './theme.js';

const $ = (id) => document.getElementById(id);

// The four policy tabs: name, page of the maker's site, and the key points.
export const KV_LEGAL_TABS = Object.freeze([
  { key: 'terms', name: '用户协议', page: '/terms.html', items: [
    ['重点提示', '字幕校对是辅助工具而非自动替代，请务必人工复核后再发布，这是对作品质量负责的最佳方式。'],
  ] },
  { key: 'privacy', name: '隐私政策', page: '/privacy.html', items: [
    ['本地处理', '字幕文件与原文内容全程在你的设备本地处理，不上传服务器，我们无法查看你的任何文件内容。'],
  ] },
  { key: 'disclaimer', name: '免责声明', page: '/disclaimer.html', items: [
    ['工具性质', '本工具为辅助校对软件，校对的准确率受原文质量、语言环境等因素影响，结果仅供参考。'],
    ['发布前复核', '字幕是面向观众的作品，一句错漏可能影响整片质量；发布前请逐条人工复核，这是我们的衷心建议。'],
    ['内容责任', '请确保你处理的字幕与原文是自己有权限使用的；因内容使用产生的侵权等责任由使用者自行承担。'],
    ['成果备份', '校对后的成果文件请及时另存备份；多重备份是保护成果最可靠的习惯。'],
  ] },
  { key: 'copyright', name: '版权声明', page: '/copyright.html', items: [
    ['你的内容', '你创作的字幕、导出成果永远属于你，我们只提供工具与服务，不主张你成果的任何权益。'],
    ['侵权处理', '对任何侵犯版权行为，我们保留依法追究民事与刑事责任的权利。'],
  ] },
]);

// The policy dialog; the selected tab is kept while the program runs.
export const KV_LEGAL = {
  tab: 'terms',
  open() {
    KV_LEGAL.render();
    KV_openModal('policy-modal');
  },
  close() {
    KV_closeModal('policy-modal');
  },
  render() {
    const tab = KV_LEGAL_TABS.find((t) => t.key === KV_LEGAL.tab) || KV_LEGAL_TABS[0];
    $('lg-tabs').querySelectorAll('[data-tab]').forEach((b) => b.classList.toggle('on', b.dataset.tab === tab.key));
    $('lg-body').innerHTML = `<div class="lg-title">${KV_escapeHtml(tab.name)}</div>` +
      tab.items.map(([title, text]) => '<div class="lg-item">' +
        `<div class="lg-item-title">${KV_escapeHtml(title)}</div>` +
        `<div class="lg-item-text">${KV_escapeHtml(text)}</div>` +
        `<button type="button" class="lg-link" data-page="${KV_escapeHtml(tab.page)}">查看完整内容 →</button>` +
        '</div>').join('');
  },
  bind() {
    $('btn-legal').addEventListener('click', () => KV_LEGAL.open());
    $('lg-close').addEventListener('click', () => KV_LEGAL.close());
    $('lg-tabs').addEventListener('click', (ev) => {
      const b = ev.target.closest('[data-tab]');
      if (!b) return;
      KV_LEGAL.tab = b.dataset.tab;
      KV_LEGAL.render();
    });
    $('lg-body').addEventListener('click', (ev) => {
      const b = ev.target.closest('[data-page]');
      if (!b) return;
      KV_settings()
        .then(({ siteBase }) => KV_invoke('kv_open_url', { url: siteBase + b.dataset.page }))
        .catch(() => {});
    });
  },
};

// Binds every dialog of the page except the dictionary's; the links are those of KV_HISTORY.bind.
export function initDialogs(links) {
  KV_HISTORY.bind(links);
  KV_bindService();
  KV_LEGAL.bind();
  KV_bindLayers();
  KV_bindTheme();
  KV_bindMaskClose(['update-modal', 'changelog-modal', 'history-modal', 'feedback-modal', 'review-modal',
    'policy-modal']);
}
