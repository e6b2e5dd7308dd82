// The runner's heap: after prepare_large_heap, a large buffer is backed by huge pages where the
// system hands them out on request, and the heap still serves and frees blocks of every size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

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

// The line of /proc/self/smaps starting with `field` in the entry of the mapping that holds `p`;
// empty when not found.
std::string smaps_field_at(const void* p, const std::string& field) {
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
    if (inside && line.rfind(field, 0) == 0) return line;
  }
  return {};
}

// The AnonHugePages (kB) of the mapping that holds `p`; -1 when not found.
long huge_kb_at(const void* p) {
  const std::string line = smaps_field_at(p, "AnonHugePages:");
  return line.empty() ? -1 : std::strtol(line.c_str() + 14, nullptr, 10);
}

// Whether the mapping that holds `p` is advised for huge pages ("hg" among its VmFlags).
bool advised_at(const void* p) {
  return (smaps_field_at(p, "VmFlags:") + " ").find(" hg ") != std::string::npos;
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

// Minor page faults of the calling thread so far.
long thread_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// What the window's command worker does with a large import: a file's bytes, many small records,
// and the answer text, all made and freed on one thread, call after call.
struct WorkerRound {
  long faults = 0;
  long huge_kb = -1;
  bool advised = false;
};
WorkerRound large_call() {
  WorkerRound round;
  const long before = thread_faults();
  {
    std::string bytes(size_t{10} << 20, 's');
    std::vector<std::string> records;
    for (int i = 0; i < 100000; ++i) records.emplace_back(40, 'r');
    std::string answer;
    answer.reserve(size_t{14} << 20);
    for (const auto& r : records) answer += r;
    answer.append(bytes, 0, size_t{8} << 20);
    round.huge_kb = huge_kb_at(answer.data());
    round.advised = advised_at(answer.data());
  }
  round.faults = thread_faults() - before;
  return round;
}

TEST(LargeHeap, WorkerCallsUseHugePagesAndKeepThemUntilTrimmed) {
  const std::string mode = huge_page_mode();
  if (mode != "madvise" && mode != "always") GTEST_SKIP() << "transparent huge pages: " << (mode.empty() ? "unknown" : mode);
  WorkerRound first, second, trimmed;
  std::thread worker([&] {
    prepare_worker_heap();
    first = large_call();
    second = large_call();
    trim_worker_heap();
    trimmed = large_call();
  });
  worker.join();
  // The large buffers come from the thread's heap, which asks for huge pages and keeps what a call
  // frees for the next one.
  EXPECT_TRUE(first.advised);
  EXPECT_TRUE(trimmed.advised);
  EXPECT_LT(second.faults, 100);
  // Whether the system hands huge pages out at the moment is its own affair.
  if (first.huge_kb == 0) GTEST_SKIP() << "the system handed out no huge pages";
  // About 36 MB touched: some 9,000 faults on small pages, a few dozen on huge ones.
  EXPECT_LT(first.faults, 1500);
  EXPECT_GE(first.huge_kb, 12 * 1024);
  // After the trim the memory is faulted in again, still mostly on huge pages.
  EXPECT_LT(trimmed.faults, 1500);
  EXPECT_GE(trimmed.huge_kb, 12 * 1024);
}

TEST(LargeHeap, WorkerTrimHandsFreedMemoryBack) {
  long resident_after_call = 0, resident_after_trim = 0;
  auto resident_kb = [] {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1L;
  };
  std::thread worker([&] {
    prepare_worker_heap();
    large_call();
    resident_after_call = resident_kb();
    trim_worker_heap();
    resident_after_trim = resident_kb();
    // the heap still serves every size afterwards
    std::vector<std::string> blocks;
    for (size_t size : {size_t{1}, size_t{100}, size_t{1} << 20, size_t{40} << 20, size_t{3} << 10}) {
      blocks.emplace_back(size, 'a');
      EXPECT_EQ(blocks.back()[size - 1], 'a');
    }
  });
  worker.join();
  ASSERT_GT(resident_after_call, 0);
  EXPECT_LT(resident_after_trim, resident_after_call - 20 * 1024);
}

}  // namespace
}  // namespace lintora
