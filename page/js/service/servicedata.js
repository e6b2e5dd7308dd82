// Pure parts of the service dialogs: version tag, toast and changelog markup, reviews, feedback history.
import { KV_escapeHtml } from '../workflow/util.js';
import { KV_markChangelogItem } from './changelogmarks.js';
import { KV_starRow, KV_avgView } from './stars.js';

const e = KV_escapeHtml;
const text = (v) => (v == null ? '' : String(v));

// Version tag after a check: text, look ("ok" or "warn") and tooltip.
export function KV_versionTagView(info) {
  const same = info.latest_version === info.current_version;
  return {
    text: same ? `√ v${info.current_version}` : `v${info.current_version}`,
    cls: same ? 'ok' : 'warn',
    title: `${text(info.name)} v${text(info.current_version)} build${text(info.build_no)} ${text(info.stage)}` +
      ` .exe（云端 v${text(info.latest_version)}）`,
  };
}

// The first changelog entry, or null.
export function KV_firstEntry(info) {
  return info && Array.isArray(info.changelog) && info.changelog.length > 0 ? info.changelog[0] : null;
}

// Toast texts: title, sub-line and the markup of the latest entry (version, title, three items).
export function KV_toastView(info) {
  const entry = KV_firstEntry(info);
  let cl = '';
  if (entry) {
    cl = `<div class="ut-ver">v${e(entry.version)}${entry.title ? ` · ${e(entry.title)}` : ''}</div>`;
    const items = Array.isArray(entry.items) ? entry.items.slice(0, 3) : [];
    cl += items.map((it) => `<div class="ut-item">· ${KV_markChangelogItem(it)}</div>`).join('');
  }
  return {
    title: `发现新版本 v${text(info.latest_version)}`,
    sub: `当前 v${text(info.current_version)}，点击查看更新内容`,
    clHtml: cl,
  };
}

// Changelog box markup for one entry: "v{version} · {date}", the title, every item highlighted.
export function KV_changelogHtml(entry) {
  if (!entry) return '';
  let html = `<div class="cl-ver">v${e(entry.version)}${entry.date ? ` · ${e(entry.date)}` : ''}</div>`;
  if (entry.title) html += `<div class="cl-title">${e(entry.title)}</div>`;
  const items = Array.isArray(entry.items) ? entry.items : [];
  if (items.length) html += `<ul class="cl-items">${items.map((it) => `<li>${KV_markChangelogItem(it)}</li>`).join('')}</ul>`;
  return html;
}

// Reviews summary markup from the service's answer.
export function KV_reviewSummaryHtml(ans) {
  const count = Number(ans && ans.count) || 0;
  if (count <= 0) return '<div class="rv-none">暂无评价</div>';
  const avg = KV_avgView(ans.avg);
  return `<div class="rv-avg">${avg.text}</div>` +
    `<div class="rv-stars">${avg.stars}</div>` +
    `<div class="rv-count">共 ${count} 条公开评价</div>`;
}

// Platform label of a review: "Windows 版" or "浏览器版", then " v{ver}" when given.
export function KV_reviewEnv(r) {
  const base = r.env === 'win' ? 'Windows 版' : '浏览器版';
  return r.ver ? `${base} v${r.ver}` : base;
}

// Review list markup (every service text escaped).
export function KV_reviewListHtml(ans) {
  const list = ans && Array.isArray(ans.list) ? ans.list : [];
  if (!list.length) return '<div class="rv-empty">还没有公开评价。</div>';
  return list.map((r) => '<div class="rv-card"><div class="rv-head">' +
    `<span class="rv-stars">${KV_starRow(r.rating)}</span>` +
    `<b class="rv-user">${e(r.username)}</b>` +
    `<span class="rv-env">${e(KV_reviewEnv(r))}</span>` +
    `<span class="rv-date">${e(text(r.created_at).slice(0, 10))}</span>` +
    `</div><div class="rv-comment">${e(r.comment)}</div></div>`).join('');
}

// Feedback history read from storage text; anything unreadable is an empty list.
export function KV_feedbackParse(raw) {
  try {
    const v = JSON.parse(raw);
    return Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : [];
  } catch {
    return [];
  }
}

// A new entry put in front; at most 20 kept.
export function KV_feedbackPush(list, entry) {
  return [entry, ...list].slice(0, 20);
}

// Checks the trimmed content: the error text, or an empty text when it may be sent.
export function KV_feedbackCheck(content) {
  if (!content) return '请填写详细内容';
  if (content.length < 5) return '详细内容至少 5 个字';
  return '';
}

// Count line and list markup of the local feedback history.
export function KV_feedbackHistoryView(list) {
  if (!list.length) {
    return { count: '', html: '<div class="fb-empty">还没有提交过反馈，你的第一条反馈对我们非常重要。</div>' };
  }
  return {
    count: `（共 ${list.length} 条）`,
    html: list.map((f) => '<div class="fb-item">' +
      `<div class="fb-meta">${e(f.time)} · ${e(f.category)}</div>` +
      `<div class="fb-text">${e(f.content)}</div></div>`).join(''),
  };
}
