// Choosing between GL and CPU drawing for the web view.
#include "shell/drawing_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lintora::shell {
namespace {

// In these cases an entry counts only as "renderD" followed by a number; a display entry such as
// card0 alone, or "renderD" with no number, gives false.
TEST(DrawingMode, RenderNodeIsWhatCounts) {
  struct Case {
    std::vector<std::string> entries;
    bool expected;
  };
  const Case cases[] = {
      {{}, false},
      {{".", "..", "card0"}, false},       // a display device alone draws nothing with GL here
      {{".", "..", "renderD"}, false},     // not a node name
      {{".", "..", "card0", "renderD128"}, true},
      {{"by-path", "renderD129"}, true},
  };
  // The entry count is streamed out so a failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(has_render_node(c.entries), c.expected) << c.entries.size();
}

TEST(DrawingMode, UsersSettingStays) {
  // The string is the value to set, and nullopt means leave the variable alone. "1" comes back
  // only when the variable is unset and there is no GPU; any value the user set stays.
  EXPECT_EQ(no_compositing_value(nullptr, false), std::optional<std::string>("1"));
  EXPECT_EQ(no_compositing_value(nullptr, true), std::nullopt);
  EXPECT_EQ(no_compositing_value("0", false), std::nullopt);  // GL asked for on a machine without a GPU
  EXPECT_EQ(no_compositing_value("1", true), std::nullopt);
}

class ChooseDrawingMode : public ::testing::Test {
 protected:
  // The variable is saved and cleared so each test starts with it unset, and TearDown puts the
  // saved value back or unsets it.
  void SetUp() override {
    if (const char* v = getenv(kNoCompositingVariable)) saved_ = v;
    unsetenv(kNoCompositingVariable);
    // The process id in the folder name keeps test processes running at the same time apart.
    folder_ = std::filesystem::temp_directory_path() / ("lintora-dri-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    if (saved_) setenv(kNoCompositingVariable, saved_->c_str(), 1);
    else unsetenv(kNoCompositingVariable);
  }
  std::filesystem::path folder_;
  std::optional<std::string> saved_;
};

TEST_F(ChooseDrawingMode, NoGpuDrawsWithTheCpu) {
  // With only card0 in the folder there is no render node, so CPU drawing is chosen.
  std::ofstream(folder_ / "card0") << "";
  choose_drawing_mode(folder_.string());
  ASSERT_NE(getenv(kNoCompositingVariable), nullptr);
  EXPECT_STREQ(getenv(kNoCompositingVariable), "1");
}

TEST_F(ChooseDrawingMode, MissingFolderMeansNoGpu) {
  choose_drawing_mode((folder_ / "absent").string());
  EXPECT_STREQ(getenv(kNoCompositingVariable), "1");
}

TEST_F(ChooseDrawingMode, GpuKeepsGl) {
  std::ofstream(folder_ / "renderD128") << "";
  choose_drawing_mode(folder_.string());
  EXPECT_EQ(getenv(kNoCompositingVariable), nullptr);
}

TEST_F(ChooseDrawingMode, ExplicitSettingIsNotOverwritten) {
  setenv(kNoCompositingVariable, "0", 1);
  choose_drawing_mode(folder_.string());
  EXPECT_STREQ(getenv(kNoCompositingVariable), "0");
}

}  // namespace
}  // namespace lintora::shell
