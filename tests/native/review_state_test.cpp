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

namespace lintora {
namespace {

// Each file of the batch is kept on its own: one damaged file is set aside and named, the others
// come back whole; a damaged large part is set aside too, never left to be silently dropped.
TEST(ReviewState, EachFileOfTheBatchComesBackOnItsOwn) {
  TempDir dir;
  const Json files = Json::array({{{"name", "甲.srt"}, {"subs", Json::array({1})}},
                                  {{"name", "乙.srt"}, {"subs", Json::array({2})}},
                                  {{"name", "丙.srt"}, {"subs", Json::array({3})}}});
  const Json base = {{"token", "tok1"}, {"cur", 1}, {"files", files}};
  ASSERT_TRUE(save_review_state(dir.path(), base, Json{{"token", "tok1"}}).ok());
  std::vector<std::string> aside;
  auto whole = load_review_state(dir.path(), &aside);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->base, base);
  EXPECT_TRUE(aside.empty());

  struct Damage {
    const char* name;
    std::string bytes;
  };
  for (const Damage& d : {Damage{"cut short", "{\"name\":\"乙.srt\",\"su"}, Damage{"one byte changed", "{\"name\"\x01"},
                          Damage{"empty", ""}}) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(save_review_state(dir.path(), base, Json{{"token", "tok1"}}).ok());
    write(dir / "review-file-tok1-1.json", d.bytes);
    aside.clear();
    auto kept = load_review_state(dir.path(), &aside);
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->base["files"].size(), 3u);
    EXPECT_EQ(kept->base["files"][0], files[0]);
    EXPECT_TRUE(kept->base["files"][1].is_null());
    EXPECT_EQ(kept->base["files"][2], files[2]);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].rfind("review-file-tok1-1.json.unreadable-", 0), 0u) << aside[0];
    std::ifstream moved(dir / aside[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), d.bytes) << "what was in it is kept";
    std::remove((dir / aside[0]).c_str());
  }

  // a newer review replaces the older one's files; a clear leaves none
  ASSERT_TRUE(save_review_state(dir.path(), Json{{"token", "tok2"}, {"files", Json::array({files[2]})}},
                                Json{{"token", "tok2"}}).ok());
  EXPECT_FALSE(std::ifstream(dir / "review-file-tok1-0.json").good());
  EXPECT_EQ(load_review_state(dir.path())->base["files"], Json::array({files[2]}));
  ASSERT_TRUE(clear_review_state(dir.path()).ok());
  EXPECT_FALSE(std::ifstream(dir / "review-file-tok2-0.json").good());

  // the large part damaged: set aside and named
  write(dir / kReviewStateName, "{\"token\":\"t");
  aside.clear();
  EXPECT_FALSE(load_review_state(dir.path(), &aside).has_value());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].rfind("review-state.json.unreadable-", 0), 0u);
}

}  // namespace
}  // namespace lintora
