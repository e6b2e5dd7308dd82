// Building the alignment's tables ahead of time from several threads at once, while other threads
// already read them, gives the same answers as building them on first use.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "align/kernels/char_align.h"
#include "align/char_classes.h"
#include "align/prewarm.h"
#include "align/robust/robust_chars.h"

namespace lintora {
namespace {

TEST(Prewarm, RacingCallsAndReadersAgree) {
  std::vector<std::thread> threads;
  std::vector<int> seen(8, -1);
  for (int k = 0; k < 8; ++k) {
    threads.emplace_back([k, &seen] {
      if (k % 2 == 0) {
        prewarm_alignment_tables();
      }
      // 在/再 sound alike; 己/已 look alike.
      seen[k] = (is_homophone(U'在', U'再') ? 1 : 0) + (is_similar_shape(U'己', U'已') ? 2 : 0) +
                (pinyin_readings(U'在').empty() ? 0 : 4) + (simplified_form(U'們') == U'们' ? 8 : 0);
    });
  }
  for (auto& t : threads) t.join();
  for (int v : seen) EXPECT_EQ(v, 15);
  prewarm_alignment_tables();  // a later call returns at once
  EXPECT_DOUBLE_EQ(char_cost(U'在', U'再'), 0.4);
}

}  // namespace
}  // namespace lintora
