// Everything done to an alignment's answer before the review shows it: the punctuation policy, the
// high-precision pass, the word pass, the default applied set, the counts, the proposal groups and
// the lists of what the script does not back.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "review/coverage.h"
#include "review/passes.h"
#include "review/punct_policy.h"
#include "review/selection.h"

namespace lintora::inline review {

struct PrepareOptions {
  PunctPolicy policy = PunctPolicy::kKeep;
  bool flag_punct = true;  // list punctuation differences (where the policy lists any)
  bool high = false;       // the high-precision pass
  std::string preset = "通用";
  std::vector<WordPair> dict;
  ApplyMode apply = ApplyMode::kHigh;
};

struct Prepared {
  std::vector<SubtitleResult> results;
  std::vector<uint32_t> applied;  // list positions
  uint64_t matched = 0, diff = 0;
  std::vector<ProposalGroup> groups;
  std::vector<UnplacedSubtitle> unplaced;
  std::vector<UnreadPassage> unread;
};

Prepared prepare_review(std::vector<SubtitleResult> results, std::span<const Subtitle> subs, std::string_view source,
                        const PrepareOptions& options);

}  // namespace lintora::inline review
