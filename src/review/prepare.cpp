/*
 * Runs the passes in a fixed order: the punctuation policy first, since it rebuilds corrected_text
 * from the differences and would overwrite the word pass's edits, then the high-precision pass so
 * newly matched lines reach the word pass; counts and lists come afterwards, and results are moved
 * last.
 */
#include "review/prepare.h"

namespace lintora::inline review {

Prepared prepare_review(std::vector<SubtitleResult> results, std::span<const Subtitle> subs, std::string_view source,
                        const PrepareOptions& options) {
  Prepared out;
  apply_punct_policy(results, subs, options.policy, options.flag_punct);
  if (options.high) high_precision_pass(results, subs, source);
  word_pass(results, subs, options.preset, options.dict);
  out.applied = select_applied(results, options.apply);
  for (const SubtitleResult& r : results) {
    out.matched += r.matched;
    out.diff += !r.diffs.empty();
  }
  out.groups = proposal_groups(results);
  out.unplaced = unplaced_subtitles(results, subs);
  out.unread = unread_passages(source, results);
  out.results = std::move(results);
  return out;
}

}  // namespace lintora::inline review
