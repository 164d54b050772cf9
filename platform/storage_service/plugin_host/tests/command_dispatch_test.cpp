// The device's writes run off the thread that submits them, side by side unless they reach
// common blocks or their attributes order them, through the stand-in plug-in, whose held
// WRITE(10) ends GOOD only when another command reaches the plug-in while it is held; and on
// that thread, the connection's reader, for a module that takes them there, but for one it
// declines.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "build_tree_paths.h"
#include "platform/storage_service/plugin_host/tests/engine_task.h"
#include "platform/storage_service/plugin_host/tests/host_fixture.h"

namespace storage_service {
namespace {

constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kHeldGroup = 1;
// Only a host that wrongly keeps a command back waits this long for the held one.
constexpr uint32_t kBrokenHostLimitMs = 20000;

class CommandDispatchTest : public HostFixture {
 protected:
  void SetUp() override { Load({}); }

  // Loads the stand-in module with `pairs` and opens a device of it.
  void Load(const ssc::Pairs& pairs) {
    HostFixture::SetUp();
    std::string error;
    ASSERT_TRUE(host_->LoadPlugin(std::string(LUMIVANE_BINARY_DIR "/lib/StandInPlugin.so"), pairs, &error))
        << error;
    device_ = host_->CreateDevice("StandIn", "ordered1", {}, &error);
    ASSERT_TRUE(device_) << error;
  }

  std::string Module(const char* request) {
    ssc::Pairs answer;
    EXPECT_EQ(host_->ControlRequest("StandIn", nullptr, {{request, ""}}, &answer), ssc::kStatusSuccess);
    return answer.empty() ? std::string() : answer[0].second;
  }

  // Submits a held WRITE(10) of blocks 0 to 7 and returns once the plug-in holds it.
  void SubmitHeld(EngineTask& held) {
    device_->Submit(held);
    while (Module("Held") != "1") std::this_thread::yield();
  }

  std::shared_ptr<HostedDevice> device_;
};

EngineTask HeldWrite() {
  return EngineTask(Rw10(kWrite10, 0, 8, kHeldGroup), iscsi::DataDirection::kWrite, std::vector<uint8_t>(8 * 512));
}

TEST_F(CommandDispatchTest, ASecondCommandRunsBesideTheHeldOneUnlessTheyMustBeKeptApart) {
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    iscsi::TaskAttribute attribute;
    bool runs_beside;
  } cases[] = {
      {"a write elsewhere", Rw10(kWrite10, 100, 8), iscsi::TaskAttribute::kSimple, true},
      {"an adjacent write", Rw10(kWrite10, 8, 1), iscsi::TaskAttribute::kSimple, true},
      {"a vendor-specific command", {0xC0, 0, 0, 0, 0, 0}, iscsi::TaskAttribute::kSimple, true},
      {"HEAD OF QUEUE elsewhere", Rw10(kWrite10, 64, 1), iscsi::TaskAttribute::kHeadOfQueue, true},
      {"an overlapping write", Rw10(kWrite10, 7, 2), iscsi::TaskAttribute::kSimple, false},
      {"HEAD OF QUEUE on the held blocks", Rw10(kWrite10, 0, 1), iscsi::TaskAttribute::kHeadOfQueue, false},
      {"an ORDERED write elsewhere", Rw10(kWrite10, 100, 8), iscsi::TaskAttribute::kOrdered, false},
      {"TEST UNIT READY, which reaches the whole unit", {0x00, 0, 0, 0, 0, 0}, iscsi::TaskAttribute::kSimple, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineTask held = HeldWrite();
    SubmitHeld(held);
    const bool data = c.cdb[0] == kWrite10;
    EngineTask second(c.cdb, data ? iscsi::DataDirection::kWrite : iscsi::DataDirection::kRead,
                      std::vector<uint8_t>(data ? 512 * c.cdb[8] : 64), nullptr, c.attribute);
    device_->Submit(second);
    if (c.runs_beside) {
      // The second reaches the plug-in while the first is held there, which lets the first go.
      const bool released = held.WaitFor(kBrokenHostLimitMs);
      if (!released) Module("Release");
      EXPECT_TRUE(released) << "the second command did not run beside the held one";
      held.Wait();
      EXPECT_EQ(held.status, ssc::kScsiGood);
    } else {
      EXPECT_FALSE(second.WaitFor(0)) << "the second command ran before the held one ended";
      Module("Release");
      held.Wait();
      EXPECT_EQ(held.status, ssc::kScsiCheckCondition) << "the second command reached the plug-in";
    }
    second.Wait();
    EXPECT_EQ(second.status, ssc::kScsiGood);
  }
}

TEST_F(CommandDispatchTest, AnAbortedCommandThatWaitsForItsTurnEndsWithoutReachingThePlugin) {
  EngineTask held = HeldWrite();
  SubmitHeld(held);
  EngineTask waiting(Rw10(kWrite10, 4, 1), iscsi::DataDirection::kWrite, std::vector<uint8_t>(512));
  device_->Submit(waiting);
  device_->Abort(waiting);
  waiting.Wait();
  EXPECT_EQ(waiting.status, ssc::kScsiTaskAborted);
  device_->Abort(held);  // it runs: the abort lets it go on to its end
  Module("Release");
  held.Wait();
  EXPECT_EQ(held.status, ssc::kScsiCheckCondition);  // nothing else reached the plug-in
}

class ReaderDispatchTest : public CommandDispatchTest {
 protected:
  void SetUp() override { Load({{ssc::kDispatchOnReaderRequest, "1"}}); }
};

TEST_F(ReaderDispatchTest, AWriteRunsOnTheSubmittingThreadButOneTheModuleDeclinesGoesToThePool) {
  // Taken on the reader: it has ended when Submit returns.
  EngineTask plain(Rw10(kWrite10, 100, 8), iscsi::DataDirection::kWrite, std::vector<uint8_t>(8 * 512));
  device_->Submit(plain);
  EXPECT_TRUE(plain.WaitFor(0));
  EXPECT_EQ(plain.status, ssc::kScsiGood);
  EXPECT_EQ(Module("ReaderDispatches"), "1");
  // Declined there, the held write runs on the pool: Submit returns while it is held, and the
  // reader's next command lets it go.
  EngineTask held = HeldWrite();
  SubmitHeld(held);
  EngineTask next(Rw10(kWrite10, 200, 8), iscsi::DataDirection::kWrite, std::vector<uint8_t>(8 * 512));
  device_->Submit(next);
  ASSERT_TRUE(held.WaitFor(kBrokenHostLimitMs));
  EXPECT_EQ(held.status, ssc::kScsiGood);
  EXPECT_EQ(Module("ReaderDispatches"), "2");
}

TEST_F(CommandDispatchTest, AModuleThatDoesNotSayItTakesThemGetsNoCommandOnTheReader) {
  EngineTask plain(Rw10(kWrite10, 100, 8), iscsi::DataDirection::kWrite, std::vector<uint8_t>(8 * 512));
  device_->Submit(plain);
  ASSERT_TRUE(plain.WaitFor(kBrokenHostLimitMs));
  EXPECT_EQ(Module("ReaderDispatches"), "0");
}

// Commands still waiting for their turn when the device closes run before the close returns.
TEST_F(CommandDispatchTest, ACloseWaitsForTheCommandsWaitingForTheirTurn) {
  EngineTask held = HeldWrite();
  SubmitHeld(held);
  EngineTask waiting(Rw10(kWrite10, 0, 8), iscsi::DataDirection::kWrite, std::vector<uint8_t>(8 * 512));
  device_->Submit(waiting);
  ssc::Status closed = ssc::kStatusUnsuccessful;
  std::thread closing([&] { closed = host_->CloseDevice("ordered1", 0); });
  while (device_->open()) std::this_thread::yield();
  Module("Release");
  closing.join();
  EXPECT_EQ(closed, ssc::kStatusSuccess);
  EXPECT_TRUE(held.WaitFor(0));
  EXPECT_TRUE(waiting.WaitFor(0));
  EXPECT_EQ(waiting.status, ssc::kScsiGood);
}

}  // namespace
}  // namespace storage_service
