// The bar of a task manager session whose progress comes from a server: the polling task reads
// each reply's progress from the scripted control peer, whatever number the server writes there.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "console/controller/task_delegate_async_command.h"
#include "console/controller/task_manager.h"
#include "console/shell/waits/common_progress_watcher.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using Delegates::LVFacade::TaskDelegateAsyncCommand;
using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

constexpr char kStartCopy[] = "<command name=\"StartCopy\"></command>";

// A task that has nothing to do: it only makes the polling task the first of two (share 50).
class IdleTask : public Delegates::DelegateBase {
 public:
  void Invoke() override {}
  bool IsSucceeded() override { return true; }
  std::string GetErrorText() override { return {}; }
};

TEST(ServerProgressTest, TheBarStaysWithinItsRangeForAnyNumberTheServerWrites) {
  ui::testing::TestApplication();
  CLVConnectTransformTo::LoadTable();
  static os::testing::TempFolder home;
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  InstallCommonProgressWatcher();
  struct Step {
    const char* progress;
    int bar;
  };
  const std::vector<Step> steps = {
      {"-40", 0},           // below nothing: an empty bar, not a full one
      {"20", 10},           // 20 % of the first of two tasks
      {"2147483647", 99},   // far beyond the whole: capped at the full bar
      {"-2147483648", 0},
  };
  // The n-th poll (from 0) is answered once the test has looked at the bar of the one before.
  std::mutex lock;
  std::condition_variable released;
  size_t allowed = 0;
  ScriptedControlPeer peer;
  peer.Respond(ScriptedControlPeer::Match::kExact, kStartCopy, [&](const std::string&) {
    std::unique_lock<std::mutex> hold(lock);
    const size_t index = peer.CountLines(kStartCopy) - 1;
    released.wait(hold, [&] { return allowed >= index; });
    if (index < steps.size()) {
      return ControlReply::Ok().Field("State", "Pending").Field("Progress", steps[index].progress);
    }
    return ControlReply::Ok().Field("State", "Completed");
  });
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  LumivaneFacade::Initialise(Profile::kConsole);
  const HostID host(peer.address(), std::to_string(peer.control_port()));
  CLVResponse login;
  ASSERT_EQ(LumivaneFacade::Login(host, &login, "root", peer.password()), 0);

  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  SharedPtr<TaskManagerSession> session = GetTaskManager().CreateSession();
  session->AddTask(SharedPtr<Delegates::DelegateBase>(new TaskDelegateAsyncCommand(
      host, SharedPtr<CLVResponse>(new CLVResponse), "Copying", kStartCopy, 0, "State", "Completed",
      "Failed", "Progress", 0)));
  session->AddTask(SharedPtr<Delegates::DelegateBase>(new IdleTask));
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto* bar = dialog.GetControl<ui::ProgressBar>(CommonProgressWatcher::kProgressId);
    ASSERT_NE(bar, nullptr);
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(steps[i].progress);
      // The next poll has arrived, so the progress of this one was posted before it.
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return peer.CountLines(kStartCopy) >= i + 2; }));
      ui::ProcessPendingMessages();
      EXPECT_EQ(bar->GetPos(), steps[i].bar);
      std::lock_guard<std::mutex> hold(lock);
      allowed = i + 1;
      released.notify_all();
    }
    clock.AwaitBlockedWaiters(1);
    clock.Advance(1000);
  });
  EXPECT_TRUE(GetTaskManager().RunSession(session, true));
  EXPECT_EQ(session->GetResultCode(), TaskManagerSession::kSucceeded);
  LumivaneFacade::Shutdown();
}

}  // namespace
