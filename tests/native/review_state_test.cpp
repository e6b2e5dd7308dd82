// The kept review (two files in the data folder) and the close guard.
#include "app/review_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/close_guard.h"
#include "temp_dir.h"

namespace lintora {
namespace {

using testing::TempDir;

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ReviewState, SavedPartsComeBackAndMarksAloneKeepTheBase) {
  TempDir dir;
  const Json base = {{"token", "t1"}, {"files", Json::array({{{"name", "节目.srt"}}})}};
  ASSERT_TRUE(save_review_state(dir.path(), base, Json{{"token", "t1"}, {"n", 1}}).ok());
  // A later save of the ticks only leaves the large part as it was.
  ASSERT_TRUE(save_review_state(dir.path(), std::nullopt, Json{{"token", "t1"}, {"n", 2}}).ok());
  auto kept = load_review_state(dir.path());
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->base, base);
  EXPECT_EQ(kept->marks["n"], 2);
}

TEST(ReviewState, NothingKeptOrLargePartUnreadableMeansNone) {
  TempDir dir;
  EXPECT_FALSE(load_review_state(dir.path()).has_value());
  write(dir / kReviewStateName, "{\"token\": \"t1\", \"files\": [");  // cut short by a crash of an older writer
  write(dir / kReviewMarksName, "{\"token\": \"t1\"}");
  EXPECT_FALSE(load_review_state(dir.path()).has_value());
}

TEST(ReviewState, UnreadableMarksGiveTheBaseWithNullMarks) {
  TempDir dir;
  ASSERT_TRUE(save_review_state(dir.path(), Json{{"token", "t1"}}, Json{{"token", "t1"}}).ok());
  write(dir / kReviewMarksName, "\xff\xfe not json");
  auto kept = load_review_state(dir.path());
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->base["token"], "t1");
  EXPECT_TRUE(kept->marks.is_null());
}

TEST(ReviewState, PartsThatAreNotObjectsAreRefusedAndNothingIsWritten) {
  TempDir dir;
  auto s = save_review_state(dir.path(), Json::array(), Json::object());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "参数应为对象：base");
  EXPECT_FALSE(save_review_state(dir.path(), std::nullopt, Json("x")).ok());
  EXPECT_FALSE(load_review_state(dir.path()).has_value());
}

TEST(ReviewState, ClearRemovesBothAndToleratesMissingFiles) {
  TempDir dir;
  ASSERT_TRUE(save_review_state(dir.path(), Json{{"token", "t1"}}, Json{{"token", "t1"}}).ok());
  ASSERT_TRUE(clear_review_state(dir.path()).ok());
  EXPECT_FALSE(load_review_state(dir.path()).has_value());
  EXPECT_FALSE(std::ifstream(dir / kReviewMarksName).good());
  EXPECT_TRUE(clear_review_state(dir.path()).ok());
}

TEST(ReviewState, AWriteIntoAMissingFolderFailsWithTheWriteMessage) {
  TempDir dir;
  auto s = save_review_state(dir / "gone", Json{{"token", "t1"}}, Json{{"token", "t1"}});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().rfind("写入失败：", 0), 0u) << s.error();
}

TEST(CloseGuard, DisarmedClosesArmedAsksOnceThenGivesWayWhenUnanswered) {
  CloseGuard guard;
  const auto t0 = CloseGuard::Clock::now();
  bool ask = true;
  EXPECT_TRUE(guard.on_close_request(t0, ask));
  EXPECT_FALSE(ask);

  guard.set_armed(true);
  EXPECT_FALSE(guard.on_close_request(t0, ask));
  EXPECT_TRUE(ask);
  // Asked already: a second request soon after waits for the page without asking again.
  EXPECT_FALSE(guard.on_close_request(t0 + std::chrono::seconds(1), ask));
  EXPECT_FALSE(ask);
  // The page never answered: a later request closes.
  EXPECT_TRUE(guard.on_close_request(t0 + CloseGuard::kAnswerTime, ask));

  // An answer ("keep working": armed again) starts a new question next time.
  guard.set_armed(true);
  EXPECT_FALSE(guard.on_close_request(t0 + std::chrono::seconds(10), ask));
  EXPECT_TRUE(ask);
}

TEST(CloseGuard, CloseNowDisarmsAndRunsTheCloser) {
  CloseGuard guard;
  int closed = 0;
  guard.set_closer([&] { closed++; });
  guard.set_armed(true);
  guard.close_now();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(guard.armed());
  bool ask = true;
  EXPECT_TRUE(guard.on_close_request(CloseGuard::Clock::now(), ask));
}

}  // namespace
}  // namespace lintora
