#include "platform/os/idle_memory_trim.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(IdleMemoryTrimTest, TrimsOncePerQuietStretchAfterWork) {
  struct Step {
    milliseconds cpu_used;  // since the previous step
    bool trims;
  };
  // Periods of 5 s: a fiftieth of a core is 100 ms of CPU time.
  const Step steps[] = {
      {milliseconds(0), false},     // the first reading only
      {milliseconds(20), true},     // quiet after starting up
      {milliseconds(0), false},     // still quiet: nothing new to give back
      {milliseconds(100), false},   // exactly a fiftieth counts as work
      {milliseconds(99), true},     // quiet again after that work
      {milliseconds(4000), false},  // under load, never
      {milliseconds(4000), false},
      {milliseconds(1), true},
  };
  os::IdleMemoryTrim trim;
  milliseconds cpu_time(1000);
  for (size_t i = 0; i < std::size(steps); ++i) {
    cpu_time += steps[i].cpu_used;
    EXPECT_EQ(trim.Note(cpu_time, seconds(5)), steps[i].trims) << "step " << i;
  }
}

// The process's resident bytes, from the kernel's page count.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(IdleMemoryTrimTest, FreedBlocksBetweenLiveOnesGoBackToTheSystem) {
  // Threads fill arenas of their own with 64 KiB blocks (below the large-block threshold, so
  // kept by the allocator when freed) and keep every sixteenth, so that no arena's top is free
  // and free() alone gives nothing back.
  constexpr size_t kBlock = 64 << 10;
  constexpr size_t kBlocksPerThread = 400;  // 25 MiB a thread
  constexpr int kThreads = 8;
  std::vector<std::vector<void*>> kept(kThreads);
  // Alive together, so that no thread takes over the arena of one that ended.
  std::latch all_done(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&kept, &all_done, t] {
      std::vector<void*> blocks;
      for (size_t i = 0; i < kBlocksPerThread; ++i) {
        void* block = std::malloc(kBlock);
        std::memset(block, 0x5A, kBlock);
        blocks.push_back(block);
      }
      for (size_t i = 0; i < blocks.size(); ++i) {
        if (i % 16 == 15) {
          kept[t].push_back(blocks[i]);
        } else {
          std::free(blocks[i]);
        }
      }
      all_done.arrive_and_wait();
    });
  }
  for (std::thread& thread : threads) thread.join();
  const long before = ResidentBytes();
  os::TrimFreeMemory();
  const long after = ResidentBytes();
  EXPECT_GT(before - after, 150L << 20) << "before " << before << ", after " << after;
  for (const std::vector<void*>& blocks : kept) {
    for (void* block : blocks) std::free(block);
  }
}

}  // namespace
