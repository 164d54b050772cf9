// The image LUN's write cache through the daemon and libiscsi: WCE of the Caching page starts as
// the device's creation pair "buffering" says and is switched by the initiator's MODE SELECT;
// with it on, a write is a copy into the system's cache and only FUA, SYNCHRONIZE CACHE and the
// switch back off reach the disk (counted by the image's flushes, which the device's cache
// settings report over the control port); with it off, every write does. A node killed under
// cached writes loses none that was acknowledged (nor do writes that race an initiator switching
// the cache on and off), and comes back with the setting its device was created with.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "tests/support/storage_nodes.h"

namespace storage_service::e2e {
namespace {

constexpr char kWriteCacheDemoDevice[] = "demo";
constexpr char kWriteCacheCachedDevice[] = "cached";
constexpr char kWriteCacheCachedTarget[] = "iqn.2026-12.local.lumivane:cached-disk";
constexpr char kWriteCacheInitiator[] = "iqn.2026-12.local.client";

// MODE SELECT(6) of the Caching page with WCE as `on`.
IscsiSession::Outcome SelectImageWriteCache(IscsiSession& session, bool on) {
  std::vector<uint8_t> list(4 + 20, 0);
  list[4] = 0x08;
  list[5] = 0x12;
  if (on) list[6] = 0x04;
  return session.Command({0x15, 0x10, 0, 0, uint8_t(list.size()), 0}, list);
}

// Byte 2 of the Caching page as MODE SENSE(6) reports it (`page_control` 0 current, 1
// changeable); -1 when the command fails.
int ImageCachingByte(IscsiSession& session, uint8_t page_control) {
  std::vector<uint8_t> data;
  if (!session.ReadCommand({0x1A, 0x08, uint8_t(page_control << 6 | 0x08), 0, 255, 0}, 255, &data) ||
      data.size() < 4 + 3) {
    return -1;
  }
  return data[4 + 2];
}

std::vector<uint8_t> ImageWrite10(uint32_t lba, bool fua) {
  return {0x2A, uint8_t(fua ? 0x08 : 0), uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8),
          uint8_t(lba), 0, 0, 8, 0};
}

class ImageWriteCacheDaemonTest : public LoggedInNodeTest {
 protected:
  // One control request to `device`: the value of `name` in its answer ("<absent>" without).
  std::string Ask(const std::string& device, const std::string& request, const std::string& name) {
    Line("control " + device + " " + request);
    return Answered(name);
  }
  // The value of `name` in the last reply ("<absent>" without).
  std::string Answered(const std::string& name) const {
    std::istringstream lines(reply_);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    }
    return "<absent>";
  }
  // The image's flushes so far and its cache mode (1 write-back, 3 write-through).
  std::pair<uint64_t, std::string> Cache(const std::string& device) {
    const std::string flushes =
        Ask(device, "-StorageGetCacheSettings:\"\" -CacheLevel:\"1\"", "StorageFlushes");
    EXPECT_NE(flushes, "<absent>") << reply_;
    return {flushes == "<absent>" ? 0 : std::stoull(flushes), Answered("StorageCacheMode")};
  }
  void Connect(IscsiSession& session, const std::string& target) {
    std::string error;
    const test_support::StorageNode& node = nodes_.node(1);
    ASSERT_TRUE(session.Connect(node.iscsi_port, target, kWriteCacheInitiator, &error, nullptr, node.address))
        << error;
  }
  // Restarts the node after a kill -9 and logs in again.
  void KillAndStart() {
    LumivaneFacade::Shutdown();
    nodes_.Kill(1);
    std::string error;
    ASSERT_TRUE(nodes_.Start(1, &error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_NO_FATAL_FAILURE(LogInToNode(nodes_.node(1), &host_));
  }
};

TEST_F(ImageWriteCacheDaemonTest, OnlyFuaSynchronizeCacheAndTheSwitchOffReachTheDiskWithTheCacheOn) {
  IscsiSession session;
  ASSERT_NO_FATAL_FAILURE(Connect(session, nodes_.node(1).demo_target));
  // The demo image is made without buffering: written through, and the initiator's to switch.
  EXPECT_EQ(ImageCachingByte(session, 0) & 0x04, 0);
  EXPECT_EQ(ImageCachingByte(session, 1) & 0x04, 0x04) << "WCE is changeable";
  EXPECT_EQ(Cache(kWriteCacheDemoDevice).second, "3") << reply_;

  const std::vector<uint8_t> block(8 * 512, 0x6B);
  const std::vector<uint8_t> sync = {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Each row: WCE before the command, the command (none: the MODE SELECT to `wce` alone), the
  // flushes it makes, the cache mode after it.
  struct Row {
    const char* what;
    bool wce;
    std::vector<uint8_t> cdb;
    uint64_t flushes;
    const char* mode;
  } const rows[] = {
      {"a write with the cache off", false, ImageWrite10(8, false), 1, "3"},
      {"the cache switched on", true, {}, 0, "1"},
      {"a write with the cache on", true, ImageWrite10(16, false), 0, "1"},
      {"another, over the same blocks", true, ImageWrite10(16, false), 0, "1"},
      {"a write with FUA", true, ImageWrite10(24, true), 1, "1"},
      {"SYNCHRONIZE CACHE", true, sync, 1, "1"},
      {"the cache switched off", false, {}, 1, "3"},
      {"a write with the cache off again", false, ImageWrite10(32, false), 1, "3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.cdb.empty()) {
      const uint64_t before = Cache(kWriteCacheDemoDevice).first;
      ASSERT_EQ(SelectImageWriteCache(session, row.wce).status, 0);
      EXPECT_EQ(Cache(kWriteCacheDemoDevice).first - before, row.flushes);
    } else {
      const uint64_t before = Cache(kWriteCacheDemoDevice).first;
      const bool data_out = row.cdb[0] == 0x2A;
      ASSERT_EQ(session.Command(row.cdb, data_out ? block : std::vector<uint8_t>{}).status, 0);
      EXPECT_EQ(Cache(kWriteCacheDemoDevice).first - before, row.flushes);
    }
    EXPECT_EQ(ImageCachingByte(session, 0) & 0x04, row.wce ? 0x04 : 0);
    EXPECT_EQ(Cache(kWriteCacheDemoDevice).second, row.mode) << reply_;
  }
}

// A device made with "buffering" "yes" caches from the start; kill -9 under cached writes
// loses none that was acknowledged (the system's cache outlives the process), and each device
// comes back with the setting it was made with, whatever its initiator switched.
TEST_F(ImageWriteCacheDaemonTest, TheCreationPairSetsTheCacheAndAKilledNodeLosesNoAcknowledgedWrite) {
  const std::string image = "C:\\images\\cached.img";
  std::filesystem::create_directories(std::filesystem::path(nodes_.node(1).data_folder) /
                                      "volumes/C/images");
  ASSERT_EQ(Ask("Vorlanset", "-CreateImage:\"" + image + "\" -Size:\"8\"", "CreateImage"),
            "Completed")
      << reply_;
  Line(std::string("add ") + kWriteCacheCachedDevice + " " + kWriteCacheCachedTarget + " -file:\"" +
       image + "\" -buffering:\"yes\" -asyncmode:\"yes\"");
  ASSERT_EQ(reply_.rfind("200", 0), 0u) << reply_;

  std::vector<std::vector<uint8_t>> written;
  {
    IscsiSession cached, demo;
    ASSERT_NO_FATAL_FAILURE(Connect(cached, kWriteCacheCachedTarget));
    ASSERT_NO_FATAL_FAILURE(Connect(demo, nodes_.node(1).demo_target));
    EXPECT_EQ(ImageCachingByte(cached, 0) & 0x04, 0x04);
    EXPECT_EQ(Cache(kWriteCacheCachedDevice).second, "1") << reply_;
    ASSERT_EQ(SelectImageWriteCache(demo, true).status, 0);
    ASSERT_EQ(SelectImageWriteCache(cached, false).status, 0);
    ASSERT_EQ(SelectImageWriteCache(cached, true).status, 0);

    const uint64_t before = Cache(kWriteCacheCachedDevice).first;
    for (uint32_t n = 0; n < 64; ++n) {
      written.emplace_back(8 * 512, uint8_t(0x30 + n));
      ASSERT_TRUE(cached.Write(n * 8, written.back())) << n;
      ASSERT_TRUE(demo.Write(n * 8, written.back())) << n;
    }
    EXPECT_EQ(Cache(kWriteCacheCachedDevice).first, before) << "no write of the cached device flushed";
  }
  ASSERT_NO_FATAL_FAILURE(KillAndStart());

  IscsiSession cached_again, demo_again;
  ASSERT_NO_FATAL_FAILURE(Connect(cached_again, kWriteCacheCachedTarget));
  ASSERT_NO_FATAL_FAILURE(Connect(demo_again, nodes_.node(1).demo_target));
  EXPECT_EQ(ImageCachingByte(cached_again, 0) & 0x04, 0x04) << "made caching";
  EXPECT_EQ(ImageCachingByte(demo_again, 0) & 0x04, 0) << "made written through";
  for (IscsiSession* session : {&cached_again, &demo_again}) {
    for (uint32_t n = 0; n < written.size(); ++n) {
      std::vector<uint8_t> back;
      ASSERT_TRUE(session->Read(n * 8, 8 * 512, &back)) << n;
      EXPECT_EQ(back, written[n]) << "slot " << n;
    }
  }
}

// The cache switched on and off again and again by one initiator while another writes: every
// write acknowledged reads back, before and after a kill -9 of the node.
TEST_F(ImageWriteCacheDaemonTest, WritesRacingTheSwitchOfTheCacheAllReadBack) {
  constexpr uint32_t kSlots = 32;
  constexpr uint32_t kRounds = 12;
  std::vector<uint8_t> last(kSlots, 0);
  std::atomic<bool> writing{true};
  std::atomic<int> switches{0}, refused{0};
  std::thread toggler([&] {
    IscsiSession session;
    std::string error;
    const test_support::StorageNode& node = nodes_.node(1);
    if (!session.Connect(node.iscsi_port, node.demo_target, "iqn.2026-12.local.toggler", &error,
                         nullptr, node.address)) {
      ++refused;
      return;
    }
    for (bool on = true; writing.load(); on = !on) {
      if (SelectImageWriteCache(session, on).status != 0) ++refused;
      ++switches;
    }
  });
  {
    IscsiSession writer;
    ASSERT_NO_FATAL_FAILURE(Connect(writer, nodes_.node(1).demo_target));
    for (uint32_t n = 0; n < kSlots * kRounds; ++n) {
      const uint32_t slot = n % kSlots;
      const uint8_t fill = uint8_t(1 + n % 251);
      ASSERT_TRUE(writer.Write(slot * 8, std::vector<uint8_t>(8 * 512, fill))) << n;
      last[slot] = fill;
    }
  }
  writing = false;
  toggler.join();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_GT(switches.load(), 1);
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "after a kill -9" : "at once");
    if (killed) {
      ASSERT_NO_FATAL_FAILURE(KillAndStart());
    }
    IscsiSession reader;
    ASSERT_NO_FATAL_FAILURE(Connect(reader, nodes_.node(1).demo_target));
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      std::vector<uint8_t> back;
      ASSERT_TRUE(reader.Read(slot * 8, 8 * 512, &back)) << slot;
      EXPECT_EQ(back, std::vector<uint8_t>(8 * 512, last[slot])) << "slot " << slot;
    }
  }
}

}  // namespace
}  // namespace storage_service::e2e
