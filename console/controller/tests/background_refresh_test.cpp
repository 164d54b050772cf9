// The background refresh against the storage service's handlers behind the scripted peer, on a
// manual clock, with a real tree window that answers the refresh's two messages: what is sent
// for each kind of selection (the peer's record), what reaches the selected item, and a stop
// that must not wait for a worker blocked on the UI thread or on its server.
#include "console/controller/background_refresh.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_refresh.h"
#include "console/controller/snapin_item.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/target.h"
#include "console/model/update_manager.h"
#include "console/services/log_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/window.h"
#include "tests/support/temporary_folder.h"

namespace {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

constexpr const char* kTargets = "list -what:\"targets\"";
constexpr const char* kDevices = "list -what:\"devices\"";
constexpr const char* kPermissions = "list -what:\"permissions\"";
constexpr const char* kStatistic = "list -what:\"targetstatistic\"";

// A tree row that keeps what the tree handed it.
class RefreshedItem : public SnapinItem {
 public:
  using SnapinItem::SnapinItem;
  void OnSnapinCommand(int command, const ConsoleRefreshResult& result) override {
    commands.push_back(command);
    texts.push_back(result.texts);
  }
  std::vector<int> commands;
  std::vector<std::array<std::string, 4>> texts;
};

class BackgroundRefreshTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  void SetUp() override {
    ASSERT_TRUE(service_.LogIn(host_, connection_));
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    ASSERT_TRUE(tree_.Create(nullptr, 0, "ConsoleTreeView", "", ui::Rect{}, ui::style::kPopup));
    HandleConsoleRefreshMessages(tree_, [this] {
      ++requests_;
      return views_.selected;
    });
    views_.windowHandle = tree_.handle();
    controller_.SetMainFrame(&views_);
  }
  void TearDown() override {
    controller_.StopBackgroundRefresh();
    controller_.SetMainFrame(nullptr);
    GetUpdateManager().ClearReplyDigests(host_.GetValueText());
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    tree_.Destroy();
  }

  test_support::ScriptedControlPeer& peer() { return *service_.peer; }

  // Serves the worker on this (the UI) thread until `done` holds.
  static void ServeUntil(const std::function<bool()>& done) { ui::WaitRunningHandedWork(done); }
  // Serves the worker until it has asked the tree `count` times in all.
  void ServeRequests(int count) {
    ServeUntil([&] { return requests_.load() >= count; });
  }
  // Serves the worker until it sits in its pause between cycles.
  void ServeUntilPaused() {
    std::atomic<bool> paused{false};
    std::thread watcher([&] {
      clock_.AwaitBlockedWaiters(1);
      paused = true;
      ui::PostToUiThread([] {});
    });
    ServeUntil([&] { return paused.load(); });
    watcher.join();
  }
  // Runs one more cycle to its pause.
  void NextCycle() {
    const int before = requests_.load();
    clock_.Advance(3000);
    ServeRequests(before + 1);
    ServeUntilPaused();
  }
  // Starts the refresh and runs its first cycle to the pause.
  void StartAndRunFirstCycle() {
    controller_.StartBackgroundRefresh();
    ServeRequests(1);
    ServeUntilPaused();
  }
  // A new item of `kind`, selected in the tree.
  RefreshedItem& Select(int kind, const SharedPtr<Target>& target) {
    auto* item = new RefreshedItem(kind, connection_, target, {});
    views_.selected = SharedPtr<SnapinItem>(item);
    return *item;
  }
  std::size_t Lines() const { return service_.peer->Lines().size(); }
  std::vector<std::string> LinesSince(std::size_t from) const {
    const std::vector<std::string> lines = service_.peer->Lines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
  }
  SharedPtr<Target> AddTarget(const std::string& name) {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::AddTarget(host_, &response, name, "", false, "", 0), 0);
    EXPECT_TRUE(response.IsOK()) << response.GetDescription();
    EXPECT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    return connection_->FindTarget(name);
  }

  // The clock goes in first: every wait of the worker runs on it.
  os::ManualClock clock_;
  os::ScopedClockOverride clockOverride_{clock_};
  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ui::Window tree_;
  std::atomic<int> requests_{0};
  ConsoleFrontController controller_;
  // The recorder, telling when the worker first asks for the tree's window.
  class Views : public ViewRecorder {
   public:
    std::uint64_t GetWindowHandle() const override {
      std::lock_guard<std::mutex> guard(lock_);
      asked_ = true;
      askedChanged_.notify_all();
      return ViewRecorder::GetWindowHandle();
    }
    void AwaitWindowHandleAsked() const {
      std::unique_lock<std::mutex> guard(lock_);
      askedChanged_.wait(guard, [&] { return asked_; });
    }

   private:
    mutable std::mutex lock_;
    mutable std::condition_variable askedChanged_;
    mutable bool asked_ = false;
  };
  Views views_;
  ui::testing::ModalScript script_;
};

TEST_F(BackgroundRefreshTest, NothingIsSentWithoutASelectedDeviceOrTarget) {
  const std::size_t before = Lines();
  StartAndRunFirstCycle();
  Select(SnapinItem::kServer, {});
  NextCycle();
  Select(SnapinItem::kServerGroup, {});
  NextCycle();
  EXPECT_EQ(requests_.load(), 3) << "the tree is asked every cycle";
  EXPECT_EQ(LinesSince(before), std::vector<std::string>{});
  EXPECT_TRUE(controller_.IsBackgroundRefreshRunning());
}

TEST_F(BackgroundRefreshTest, ADeviceItemSendsThreeCommandsAndATargetItemFour) {
  const SharedPtr<Target> target = AddTarget("iqn.2026-12.local.lumivane:first");
  ASSERT_TRUE(target.Get() != nullptr);
  RefreshedItem& device = Select(SnapinItem::kDevice, target);
  std::size_t before = Lines();
  StartAndRunFirstCycle();
  EXPECT_EQ(LinesSince(before), (std::vector<std::string>{kTargets, kDevices, kPermissions}));
  ASSERT_EQ(device.commands, std::vector<int>{1000}) << "nothing was stored before: it changed";
  EXPECT_NE(
      device.texts[0][ConsoleRefreshResult::kTargets].find("iqn.2026-12.local.lumivane:first"),
      std::string::npos);
  EXPECT_EQ(device.texts[0][ConsoleRefreshResult::kStatistic], "");
  EXPECT_NE(device.texts[0][ConsoleRefreshResult::kDevices], "");
  EXPECT_NE(device.texts[0][ConsoleRefreshResult::kPermissions], "");

  // The same replies again: sent, but not handed to the tree.
  before = Lines();
  NextCycle();
  EXPECT_EQ(LinesSince(before).size(), 3u);
  EXPECT_EQ(device.commands.size(), 1u);

  RefreshedItem& targetItem = Select(SnapinItem::kTarget, target);
  before = Lines();
  NextCycle();
  const std::vector<std::string> sent = LinesSince(before);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].rfind(kStatistic, 0), 0u) << sent[3];
  EXPECT_NE(sent[3].find(target->GetTargetId()), std::string::npos) << sent[3];
  EXPECT_EQ(targetItem.commands.size(), 1u) << "the first cycle of another item hands it over";
  NextCycle();
  EXPECT_EQ(targetItem.commands.size(), 1u);
}

TEST_F(BackgroundRefreshTest, TheStatisticsOfOneTargetAreNotComparedWithAnothers) {
  const SharedPtr<Target> first = AddTarget("iqn.2026-12.local.lumivane:first");
  const SharedPtr<Target> second = AddTarget("iqn.2026-12.local.lumivane:second");
  ASSERT_TRUE(first.Get() != nullptr && second.Get() != nullptr);
  // Both targets give the same statistics; the lists stay the same throughout.
  peer().Reply(Match::kPrefix, kStatistic, ControlReply::Ok().Field("Sessions", "0"));
  RefreshedItem& firstItem = Select(SnapinItem::kTarget, first);
  const SharedPtr<SnapinItem> firstShared = views_.selected;
  StartAndRunFirstCycle();
  NextCycle();
  ASSERT_EQ(firstItem.commands.size(), 1u);
  // The second target's statistics change, the first's not: only an item of the second hears.
  peer().Respond(Match::kPrefix, kStatistic, [&](const std::string& line) {
    const bool ofSecond = line.find(second->GetTargetId()) != std::string::npos;
    return ControlReply::Ok().Field("Sessions", ofSecond ? "1" : "0");
  });
  RefreshedItem& secondItem = Select(SnapinItem::kTarget, second);
  NextCycle();
  NextCycle();
  EXPECT_EQ(secondItem.commands.size(), 1u);
  views_.selected = firstShared;
  NextCycle();
  EXPECT_EQ(firstItem.commands.size(), 1u) << "its own statistics did not change";
}

TEST_F(BackgroundRefreshTest, ATargetMadeByAnotherClientReachesTheItemOnce) {
  RefreshedItem& device = Select(SnapinItem::kDevice, {});
  StartAndRunFirstCycle();
  ASSERT_EQ(device.commands.size(), 1u);
  // Another console, on a connection of its own.
  unsigned channel = 0;
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::OpenChannel(host_, &response, &channel), 0);
  ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer().password(), channel), 0);
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:other", "",
                                      false, "", channel),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  NextCycle();
  NextCycle();
  NextCycle();
  ASSERT_EQ(device.commands.size(), 2u);
  EXPECT_NE(
      device.texts[1][ConsoleRefreshResult::kTargets].find("iqn.2026-12.local.lumivane:other"),
      std::string::npos);
}

TEST_F(BackgroundRefreshTest, AResultForAnItemNoLongerSelectedIsDropped) {
  RefreshedItem& first = Select(SnapinItem::kDevice, {});
  auto* second = new RefreshedItem(SnapinItem::kDevice, connection_, {}, {});
  const SharedPtr<SnapinItem> secondShared(second);
  // The selection moves on while the worker reads the device list.
  peer().Respond(Match::kExact, kDevices, [&](const std::string&) {
    ui::InvokeOnUiThread([&] { views_.selected = secondShared; });
    return ControlReply::Ok();
  });
  StartAndRunFirstCycle();
  EXPECT_TRUE(first.commands.empty());
  EXPECT_TRUE(second->commands.empty());
}

// A row whose storage is given to the next row made once it is freed, as an allocator may do:
// the freed row's address then names another row.
class RecycledItem : public RefreshedItem {
 public:
  using RefreshedItem::RefreshedItem;
  static void* operator new(std::size_t size) {
    if (slotTaken_ || size > sizeof(slot_)) return ::operator new(size);
    slotTaken_ = true;
    return slot_;
  }
  // Out of line: inlined into a delete expression, g++ pairs the storage with the global
  // operator delete of the fallback branch and warns of a mismatch with this class's new.
  [[gnu::noinline]] static void operator delete(void* storage) {
    if (storage == slot_) {
      slotTaken_ = false;
      return;
    }
    ::operator delete(storage);
  }

 private:
  alignas(std::max_align_t) static inline unsigned char slot_[sizeof(RefreshedItem) + 64];
  static inline bool slotTaken_ = false;
};

TEST_F(BackgroundRefreshTest, AResultForAFreedItemDoesNotReachTheRowMadeAtItsAddress) {
  const SharedPtr<Target> target = AddTarget("iqn.2026-12.local.lumivane:first");
  ASSERT_TRUE(target.Get() != nullptr);
  const SnapinItem* device = new RecycledItem(SnapinItem::kDevice, connection_, {}, {});
  views_.selected = SharedPtr<SnapinItem>(const_cast<SnapinItem*>(device));
  RecycledItem* targetItem = nullptr;
  // While the worker reads the device list, the device row goes and a target row comes.
  peer().Respond(Match::kExact, kDevices, [&](const std::string&) {
    ui::InvokeOnUiThread([&] {
      views_.selected = SharedPtr<SnapinItem>();
      targetItem = new RecycledItem(SnapinItem::kTarget, connection_, target, {});
      views_.selected = SharedPtr<SnapinItem>(targetItem);
    });
    return ControlReply::Ok();
  });
  StartAndRunFirstCycle();
  ASSERT_EQ(static_cast<const SnapinItem*>(targetItem), device) << "the row took the address";
  EXPECT_TRUE(targetItem->commands.empty()) << "a device row's replies reached a target row";
}

TEST_F(BackgroundRefreshTest, AServerThatStopsAnsweringIsReportedLostOncePerCycle) {
  Select(SnapinItem::kDevice, {});
  peer().CloseAt(Match::kExact, kDevices, 1);
  StartAndRunFirstCycle();
  EXPECT_EQ(views_.Count(std::string("UpdateHostItem ").append(host_.GetValueText())), 1u);
  EXPECT_EQ(connection_->GetState(), Connection::kNotConnected);
  EXPECT_EQ(peer().CountLines(kPermissions), 0u) << "the cycle ended at the loss";
}

TEST_F(BackgroundRefreshTest, AStopFromAModalDialogServesTheWorkerBlockedInItsSend) {
  RefreshedItem& device = Select(SnapinItem::kDevice, {});
  bool stopped = false;
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    // Inside the dialog's modal loop, this thread busy: the worker's first cycle reads its three
    // replies and then waits in its send of the result.
    controller_.StartBackgroundRefresh();
    ServeRequests(1);
    ASSERT_TRUE(peer().WaitForLines(kPermissions, 1, 60000));
    controller_.StopBackgroundRefresh();
    stopped = !controller_.IsBackgroundRefreshRunning();
    dialog.EndDialog(ui::id::kCancel);
  });
  // Any modal dialog: its loop is the console's while the user answers one.
  ui::DialogTemplate shape;
  shape.width = 120;
  shape.height = 40;
  ui::Dialog dialog(shape, nullptr);
  dialog.DoModal();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(device.commands, std::vector<int>{1000}) << "the stop served the worker's send";
}

// A reply that comes only when the test lets it.
class HeldReply {
 public:
  ControlReply Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(guard, [&] { return released_; });
    left_ = true;
    changed_.notify_all();
    return ControlReply::Ok();
  }
  void AwaitArrival() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return arrived_; });
  }
  // Lets the reply go and waits until the peer's thread has left Wait: this object lives on the
  // test's stack, and a thread still waking in it after the test returned would lock a mutex
  // and a condition that are gone.
  void ReleaseAndAwaitDeparture() {
    std::unique_lock<std::mutex> guard(lock_);
    released_ = true;
    changed_.notify_all();
    changed_.wait(guard, [&] { return left_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool released_ = false;
  bool left_ = false;
};

TEST_F(BackgroundRefreshTest, StartsAndStopsInQuickSuccessionLeaveNoWorkerBehind) {
  Select(SnapinItem::kDevice, {});
  controller_.StopBackgroundRefresh();  // before any start: nothing
  for (int i = 0; i < 50; ++i) {
    controller_.StartBackgroundRefresh();
    controller_.StartBackgroundRefresh();
    EXPECT_TRUE(controller_.IsBackgroundRefreshRunning());
    controller_.StopBackgroundRefresh();
    ASSERT_FALSE(controller_.IsBackgroundRefreshRunning()) << "round " << i;
  }
  EXPECT_EQ(views_.Count("UpdateHostItem"), 0u) << "no stop reports a loss";
}

TEST_F(BackgroundRefreshTest, AStopAbortsTheCommandTheWorkerWaitsOnAndReportsNoLoss) {
  Select(SnapinItem::kDevice, {});
  HeldReply held;
  peer().Respond(Match::kExact, kTargets, [&](const std::string&) { return held.Wait(); });
  controller_.StartBackgroundRefresh();
  ServeRequests(1);
  held.AwaitArrival();
  controller_.StopBackgroundRefresh();
  EXPECT_FALSE(controller_.IsBackgroundRefreshRunning());
  held.ReleaseAndAwaitDeparture();
  EXPECT_EQ(connection_->GetState(), Connection::kConnected) << "an aborted command is no loss";
  EXPECT_EQ(views_.Count("UpdateHostItem"), 0u);
  EXPECT_EQ(peer().CountLines(kDevices), 0u);
}

TEST_F(BackgroundRefreshTest, AWorkerStillRunningAfterTheLimitIsLoggedAndLeftToEnd) {
  test_support::TemporaryFolder logs("background-refresh-log");
  GetLogManager().Open("lvconsolelog.log", logs.path() + "/", false);
  Select(SnapinItem::kDevice, {});
  // The worker's question to the tree waits for this thread, and a stop from another thread
  // cannot serve it.
  controller_.StartBackgroundRefresh();
  views_.AwaitWindowHandleAsked();
  os::Event returned(os::EventReset::kManual, false);
  std::thread stopper([&] {
    controller_.StopBackgroundRefresh();
    returned.Set();
  });
  ASSERT_TRUE(clock_.AwaitBlockedWaitersUnless(1, returned)) << "the stop waits for the worker";
  clock_.Advance(BackgroundRefresh::kStopLimitMs);
  stopper.join();
  EXPECT_FALSE(controller_.IsBackgroundRefreshRunning());
  ReleaseLogManager();
  std::ifstream file(logs.Path("lvconsolelog.log"));
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("ConsoleFrontController>>Failed to stop background refresh thread!"),
            std::string::npos)
      << log;
  // Served now, the worker ends its cycle at once, sending nothing.
  ServeRequests(1);
  EXPECT_EQ(peer().Lines().size(), 1u) << "the test's login only";
}

}  // namespace
