// The subtitle punctuation policy as the page offers and stores it; the policies themselves are the
// review library's (kv_run_review's `review.policy`).

export const KV_PUNCT_POLICIES = Object.freeze([
  { value: 'keep', label: '保留字幕原样' },
  { value: 'source', label: '按原文补全' },
  { value: 'space', label: '标点转空格' },
]);
export const KV_PUNCT_POLICY_DEFAULT = 'keep';
export const KV_PUNCT_POLICY_KEY = 'kv-punct-policy';

// The stored policy, the default when none or an unknown one is stored.
export function KV_punctPolicyOf(stored) {
  return KV_PUNCT_POLICIES.some((p) => p.value === stored) ? stored : KV_PUNCT_POLICY_DEFAULT;
}
