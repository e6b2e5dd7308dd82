// The review in progress, kept in the data folder so a crash or a close loses no ticks or edits: a
// large part written when the results change ("review-state.json", with each file of the batch in
// its own "review-file-<token>-<k>.json") and a small part with the ticks and edits written while
// the user works ("review-marks.json"). The store gives both back as the page sent them; a file of
// the batch that cannot be read costs that file only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace lintora::inline app {

inline constexpr const char* kReviewStateName = "review-state.json";
inline constexpr const char* kReviewMarksName = "review-marks.json";

// What was kept: the large part and the small part (null when missing or unreadable).
struct KeptReview {
  Json base;
  Json marks;
};

// Writes marks (an object) and, when given, base (an object) first, each atomically, into folder.
// Messages: "序列化失败：{}", "写入失败：{}"; a value that is not an object: "参数应为对象：{}".
Status save_review_state(const std::string& folder, const std::optional<Json>& base, const Json& marks);

// The kept review, or nullopt when there is none (a missing or unreadable large part counts as none).
// A part that cannot be read is renamed "<name>.unreadable-<time>" and its new name added to
// set_aside; a file of the batch that cannot be read comes back as null in base["files"].
std::optional<KeptReview> load_review_state(const std::string& folder, std::vector<std::string>* set_aside = nullptr);

// Removes every part; a missing file is no error. Message: "删除失败：{}".
Status clear_review_state(const std::string& folder);

}  // namespace lintora::app
