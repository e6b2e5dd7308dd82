/*
 * Decides which results a run applies by default and gathers identical character replacements
 * across rows. select_applied filters the results by ApplyMode. proposal_groups indexes its groups
 * by their "from→to" key, drops the small ones and orders the rest.
 */
#include "review/selection.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace lintora::inline review {

bool default_applied(const SubtitleResult& r) {
  return r.matched && r.confidence >= kHighConfidence && !r.diffs.empty();
}

std::vector<uint32_t> select_applied(const std::vector<SubtitleResult>& results, ApplyMode mode) {
  std::vector<uint32_t> out;
  if (mode == ApplyMode::kNone) return out;
  for (size_t k = 0; k < results.size(); ++k) {
    const SubtitleResult& r = results[k];
    // kAll drops only the confidence test of the default rule, so an unmatched result, or one with
    // no differences, is never applied in any mode.
    if (mode == ApplyMode::kAll ? r.matched && !r.diffs.empty() : default_applied(r))
      out.push_back(static_cast<uint32_t>(k));
  }
  return out;
}

std::vector<ProposalGroup> proposal_groups(const std::vector<SubtitleResult>& results, size_t min_count) {
  std::vector<ProposalGroup> groups;
  std::unordered_map<std::string, size_t> by_key;
  for (size_t k = 0; k < results.size(); ++k) {
    const SubtitleResult& r = results[k];
    if (!r.matched) continue;
    // seen holds the group indexes already credited to this row, so a row that replaces a by b
    // twice still appears once in that group.
    std::set<size_t> seen;
    for (const DiffItem& d : r.diffs) {
      if (d.diff_type != "replace" || d.sub_char.empty() || d.src_char.empty() || d.sub_char == d.src_char) continue;
      std::string key = d.sub_char + "→" + d.src_char;
      auto [it, added] = by_key.try_emplace(std::move(key), groups.size());
      if (added) groups.push_back({it->first, d.sub_char, d.src_char, {}});
      if (!seen.insert(it->second).second) continue;
      groups[it->second].rows.push_back(static_cast<uint32_t>(k));
    }
  }
  // Say rows 2 and 5 share a→b and row 1 alone has c→d: the default min_count of 2 keeps [2,5] and
  // drops [1]. The sort can read rows[0] because each group gets its first row when it is created.
  std::erase_if(groups, [&](const ProposalGroup& g) { return g.rows.size() < min_count; });
  std::stable_sort(groups.begin(), groups.end(), [](const ProposalGroup& a, const ProposalGroup& b) {
    return a.rows.size() != b.rows.size() ? a.rows.size() > b.rows.size() : a.rows[0] < b.rows[0];
  });
  return groups;
}

}  // namespace lintora::inline review
