// Touching each table once builds it: every one is a function-local static.
#include "align/prewarm.h"

#include <mutex>

#include "align/char_classes.h"
#include "align/robust/robust_chars.h"
#include "align/robust/robust_costs.h"

namespace lintora::inline align {

void prewarm_alignment_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    (void)homophone_group(U'的');
    (void)shape_group(U'的');
    (void)pinyin_readings(U'的');
    (void)simplified_form(U'們');
    (void)packed_reading_table();
  });
}

}  // namespace lintora::align
