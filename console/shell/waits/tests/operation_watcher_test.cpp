// The watcher of server-side operations against the scripted control peer: each tick of its
// timer (on the injectable clock) asks "getDeviceOperationStatus", and the replies decide
// progress and outcome; stopping it releases every worker that waits for an outcome.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/operations/async_operation_controller.h"
#include "console/controller/operations/asynchronous_operations_watch_manager.h"
#include "console/controller/operations/console_operation.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using Watcher = AsynchronousOperationsWatchManager;

// The peer matches these lines exactly, so they must agree with the device and operation names
// that the tests hand to Watch.
constexpr char kQuery1[] = R"(control dev1 -GetOperationStatus:"op1")";
constexpr char kQuery2[] = R"(control dev1 -GetOperationStatus:"op2")";

// What the progress sink was told, on the UI thread.
class RecordedProgress : public IAsyncOperationController {
 public:
  void SetProgress(int percent) override { values.push_back(percent); }
  void SetCompleted() override {}
  std::vector<int> values;
};

// An empty argument leaves its field out of the reply altogether, which is how the cases without a
// status or a value are made.
ControlReply Status(const std::string& status, const std::string& value) {
  ControlReply reply = ControlReply::Ok();
  if (!status.empty()) reply.Field("State", status);
  if (!value.empty()) reply.Field("Percent", value);
  return reply;
}

// Time stands still unless a test advances the clock, so each timer tick is deliberate and the
// queries can be counted exactly. The peer and the login come before the watcher, and TearDown
// takes them down in the opposite order.
class OperationWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
    ASSERT_TRUE(Watcher::Create(nullptr));
  }
  void TearDown() override {
    Watcher::Destroy();
    LumivaneFacade::Shutdown();
  }

  void Watch(const char* operation, OperationExecutionResult* outcome,
             IAsyncOperationController* sink = nullptr) {
    // The two field names are the ones Status writes; a different name here would make the replies
    // look as if they had no status or value.
    Watcher::Instance()->Watch(operation, sink, "State", "Percent", host_, "dev1", outcome);
  }
  // Once the timer runs, one period of it; returns once `done` holds after the tick.
  void TickUntil(const std::function<bool()>& done) {
    // Watch may be called from another thread, so the timer can start a little later. The clock
    // moves only once the timer exists, since a period that passed before then would not count
    // towards it.
    ASSERT_TRUE(ui::testing::PumpUntil(
        [] { return Watcher::Instance()->HasTimer(Watcher::kTimerId); }));
    clock_.Advance(Watcher::kPeriodMs);
    ASSERT_TRUE(ui::testing::PumpUntil(done)) << "queries so far: " << peer_.CountLines("control dev1");
  }
  // One tick that asks until `expectedQueries` have been asked in all.
  void Tick(size_t expectedQueries) {
    // The count runs from the start of the test, not from the last tick, so callers pass a running
    // total.
    TickUntil([&] { return peer_.CountLines("control dev1") >= expectedQueries; });
  }

  os::ManualClock clock_;
  // Declared after the clock, so it is destroyed first and the override is gone before the clock
  // it refers to.
  os::ScopedClockOverride clockOverride_{clock_};
  ScriptedControlPeer peer_;
  HostID host_;
};

// An outcome of 0 means the entry is still open. While pending, a number is passed on as progress,
// a text counts as 0, and a missing value tells the sink nothing. The status is compared with its
// case, so "pending" ends the operation as failed.
TEST_F(OperationWatcherTest, EachReplyDecidesProgressAndOutcome) {
  struct Case {
    const char* what;
    ControlReply reply;
    bool closes;
    int outcome;
    std::vector<int> progress;
  } cases[] = {
      {"pending with a number", Status("Pending", "37"), false, 0, {37}},
      {"pending with a text", Status("Pending", "most"), false, 0, {0}},
      {"pending without a value", Status("Pending", ""), false, 0, {}},
      {"no status at all", Status("", "5"), false, 0, {}},
      {"completed", Status("Completed", "100"), false, Watcher::kCompleted, {}},
      {"pending in lower case", Status("pending", "5"), false, Watcher::kFailed, {}},
      {"another status", Status("Aborted", "5"), false, Watcher::kFailed, {}},
      {"an error reply", ControlReply::Failure(106, "no such operation"), false, Watcher::kFailed, {}},
      {"a closed connection", Status("Pending", "1"), true, Watcher::kConnectionFailed, {}},
  };
  size_t queries = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer_.Reply(Match::kExact, kQuery1, c.reply);
    // Each case sends one query and the peer keeps counting across cases, so the next query has
    // the number queries + 1: the ninth case closes the connection at query 9.
    if (c.closes) peer_.CloseAt(Match::kExact, kQuery1, queries + 1);
    RecordedProgress sink;
    OperationExecutionResult outcome;
    Watch("op1", &outcome, &sink);
    Tick(++queries);
    EXPECT_EQ(outcome.GetResultCode(), c.outcome);
    EXPECT_EQ(sink.values, c.progress);
    // Whatever the entry's state, stopping the watch ends it before the next case.
    if (outcome.GetResultCode() == 0) {
      // The outcome and the sink live only for one pass of the loop, so the watcher has to let go
      // of an open entry before they are destroyed.
      Watcher::Destroy();
      EXPECT_EQ(outcome.GetResultCode(), Watcher::kConnectionFailed) << "stopping ends an open entry";
      ASSERT_TRUE(Watcher::Create(nullptr));
    } else {
      // The next tick only purges the delivered entry and stops the timer.
      TickUntil([] { return Watcher::Instance()->WatchedCount() == 0; });
      EXPECT_FALSE(Watcher::Instance()->HasTimer(Watcher::kTimerId));
      // An unchanged count shows that the purging tick sent no query.
      EXPECT_EQ(peer_.CountLines("control dev1"), queries);
    }
    if (c.closes) {
      // The closed connection is replaced by a new login, so that a case added after this one
      // would start with a working connection.
      LumivaneFacade::RemoveConnection(host_, 0);
      CLVResponse response;
      ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
    }
  }
}

TEST_F(OperationWatcherTest, TwoOperationsAreAskedEachTickUntilTheLastHasCompleted) {
  peer_.Reply(Match::kExact, kQuery1, Status("Pending", "10"));
  peer_.Reply(Match::kExact, kQuery2, Status("Pending", "20"));
  OperationExecutionResult first;
  OperationExecutionResult second;
  Watch("op1", &first);
  Watch("op2", &second);
  // Both operations are asked in one tick, which makes 2 queries. The next tick asks both again
  // and reaches 4; from then on only the second is left, so each tick adds one, to 5 and then 6.
  Tick(2);
  peer_.Reply(Match::kExact, kQuery1, Status("Completed", "100"));
  Tick(4);
  EXPECT_EQ(first.GetResultCode(), Watcher::kCompleted);
  EXPECT_EQ(second.GetResultCode(), 0);
  Tick(5);
  EXPECT_EQ(peer_.CountLines(kQuery1), 2u) << "a delivered operation is not asked again";
  peer_.Reply(Match::kExact, kQuery2, Status("Completed", "100"));
  Tick(6);
  EXPECT_EQ(second.GetResultCode(), Watcher::kCompleted);
  // The next tick purges and stops the timer, asking nothing.
  TickUntil([] { return !Watcher::Instance()->HasTimer(Watcher::kTimerId); });
  EXPECT_EQ(Watcher::Instance()->WatchedCount(), 0u);
  EXPECT_EQ(peer_.CountLines("control dev1"), 6u);
}

// The worker spins until its outcome is no longer 0, as a thread waiting for a real operation
// would. The pending reply keeps the entry open through the tick, so only Destroy can release the
// worker; without an outcome from it, the join would hang.
TEST_F(OperationWatcherTest, DestroyingTheWatcherReleasesAWaitingWorker) {
  peer_.Reply(Match::kExact, kQuery1, Status("Pending", "50"));
  OperationExecutionResult outcome;
  ui::testing::DoneFlag released;
  std::thread worker([&] {
    Watch("op1", &outcome);
    while (outcome.GetResultCode() == 0) std::this_thread::yield();
    released.Set();
  });
  // Pumping here also lets the watch requested on the worker thread take effect, since the tick
  // waits for the timer first.
  Tick(1);
  EXPECT_FALSE(released.IsSet());
  Watcher::Destroy();
  EXPECT_TRUE(ui::testing::PumpUntil(released));
  worker.join();
  EXPECT_EQ(outcome.GetResultCode(), Watcher::kConnectionFailed);
  EXPECT_EQ(Watcher::Instance(), nullptr);
  // Leaves a watcher in place for TearDown to destroy, as after the other tests.
  ASSERT_TRUE(Watcher::Create(nullptr));
}

TEST_F(OperationWatcherTest, AWatchAfterTheWindowWentFailsAtOnceAndASecondCreateKeepsTheFirst) {
  Watcher* first = Watcher::Instance();
  EXPECT_FALSE(Watcher::Create(nullptr));
  EXPECT_EQ(Watcher::Instance(), first);
  // The qualified name selects the window's own Destroy. The watcher's static one would remove the
  // instance as well, and the checks below still need it.
  first->ui::Window::Destroy();  // the window only, as when its parent goes
  OperationExecutionResult outcome;
  // A completed reply is prepared so that a query sent by mistake would show up as kCompleted and
  // not pass for the expected failure.
  peer_.Reply(Match::kExact, kQuery1, Status("Completed", "100"));
  Watch("op1", &outcome);
  EXPECT_EQ(outcome.GetResultCode(), Watcher::kConnectionFailed);
  EXPECT_EQ(first->WatchedCount(), 0u);
  EXPECT_EQ(peer_.CountLines("control"), 0u) << "nothing is asked for it";
}

}  // namespace
