// The daemon's memory after large writes: each command's data buffer is as large as its client
// asks, and a client must not be able to make the daemon keep memory it no longer uses. The
// load is the benchmark's libiscsi load (512 KiB writes, then reads, 32 in flight), run to its
// end several times over; without the freed buffers going back to the system the allocator kept
// them in its arenas, and the daemon's anonymous memory grew by hundreds of megabytes within
// three such runs and went on growing.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "tests/support/child_process.h"

namespace storage_service::e2e {
namespace {

constexpr char kDemoTargetName[] = "iqn.2026-12.local.lumivane:demo";
constexpr uint32_t kImageMib = 64;
constexpr int kRuns = 4;
// 32 buffers in flight are 16 MiB; the rest is room for the daemon's own bookkeeping.
constexpr uint64_t kGrowthBoundKib = 64 * 1024;

// The process's anonymous resident memory in KiB (RssAnon of /proc/<pid>/status), 0 unknown.
uint64_t AnonymousResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stoull(line.substr(8));
  }
  return 0;
}

TEST(LargeWriteMemoryTest, FreedCommandBuffersDoNotStayWithTheDaemon) {
  TemporaryFolder folder;
  DaemonProcess daemon;
  std::string error;
  const uint16_t port = daemon.StartReady(
      LoopbackArguments(folder.path(), {"--demo-image", std::to_string(kImageMib)}), &error);
  ASSERT_NE(port, 0) << error;
  const uint64_t before = AnonymousResidentKib(daemon.pid());
  ASSERT_GT(before, 0u);

  for (int run = 0; run < kRuns; ++run) {
    // One second of writes, then one of reads; the load prints its figures when both ended.
    const test_support::ChildProcess::RunResult load = test_support::ChildProcess::Run(
        test_support::ProgramFolder() + "/bench-iscsi-load",
        {"--request-kib", "512", "--no-fill", "127.0.0.1", std::to_string(port), kDemoTargetName, "0",
         std::to_string(kImageMib * 2048), "1"});
    ASSERT_EQ(load.exit_status, 0) << load.error << load.output;
    ASSERT_NE(load.output.find("writes "), std::string::npos) << load.output;
    const uint64_t after = AnonymousResidentKib(daemon.pid());
    EXPECT_LT(after, before + kGrowthBoundKib)
        << "run " << run << ": " << before << " KiB before the loads";
  }
}

}  // namespace
}  // namespace storage_service::e2e
