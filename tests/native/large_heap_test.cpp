// The runner's heap: after prepare_large_heap, a large buffer is backed by huge pages where the
// system hands them out on request, and the heap still serves and frees blocks of every size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/large_heap.h"

namespace lintora {
namespace {

// The transparent huge page mode in brackets ("always", "madvise", "never"), or "" when unknown.
std::string huge_page_mode() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(in, line);
  const size_t open = line.find('['), close = line.find(']');
  return open == std::string::npos || close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// The AnonHugePages (kB) of the mapping that holds `p`, from /proc/self/smaps; -1 when not found.
long huge_kb_at(const void* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::ifstream in("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
      continue;
    }
    if (inside && line.rfind("AnonHugePages:", 0) == 0) return std::strtol(line.c_str() + 14, nullptr, 10);
  }
  return -1;
}

TEST(LargeHeap, LargeBufferLandsOnHugePages) {
  const std::string mode = huge_page_mode();
  if (mode != "madvise" && mode != "always") GTEST_SKIP() << "transparent huge pages: " << (mode.empty() ? "unknown" : mode);
  prepare_large_heap(size_t{64} << 20);
  std::vector<char> buffer(size_t{16} << 20);
  std::memset(buffer.data(), 1, buffer.size());  // first touch
  const long huge_kb = huge_kb_at(buffer.data());
  ASSERT_GE(huge_kb, 0) << "no mapping holds the buffer";
  // All of it but the partial 2 MB blocks at its ends.
  EXPECT_GE(huge_kb, 12 * 1024);
}

TEST(LargeHeap, HeapServesEverySizeAfterwards) {
  prepare_large_heap(size_t{64} << 20);
  prepare_large_heap(size_t{64} << 20);  // a second call changes nothing that matters
  std::vector<std::string> blocks;
  for (size_t size : {size_t{1}, size_t{100}, size_t{1} << 20, size_t{40} << 20, size_t{3} << 10}) {
    blocks.emplace_back(size, 'a');
    EXPECT_EQ(blocks.back().size(), size);
  }
  blocks.clear();
  std::string again(size_t{40} << 20, 'b');
  EXPECT_EQ(again[again.size() - 1], 'b');
}

}  // namespace
}  // namespace lintora
