// The device scheduler's minute over a scripted storage and service: finished tasks purged five
// minutes after their end, the update service held off
// only while no partner is synchronized (and a service that cannot switch it leaves nothing
// held), and the scheduled snapshot taken at 1 GiB of change and not again within ten minutes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/core/tests/scripted_snapshot_device.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "platform/os/clock.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane::testing {
namespace {

constexpr uint64_t kNow = 1'800'000'000;  // UTC seconds
constexpr uint64_t kMiB = 1024;           // KiB

std::atomic<uint32_t> g_update_service_answer{0};
std::atomic<uint32_t> g_update_service_calls{0};
std::atomic<uint32_t> g_update_service_last_action{0};

// The service: the update-service switch answers as the test says; everything else succeeds.
uint32_t UpdateServiceCallback(void*, uint32_t code, const void* request, uint32_t length, void*,
                               uint32_t, uint32_t*) {
  if (code == ssc::LV_CALLBACK_SYNCHRONIZE) return StartSynchronizedRoutine(request, length);
  if (code != ssc::LV_WU_SERV_CONTROL) return 0;
  ++g_update_service_calls;
  struct Switch {
    const char* target;
    uint32_t action;
    uint32_t reserved;
  };
  g_update_service_last_action = static_cast<const Switch*>(request)->action;
  return g_update_service_answer.load();
}

class SchedulerTest : public ScriptedSnapshotDeviceTest {
 protected:
  void SetUp() override {
    ScriptedSnapshotDeviceTest::SetUp();
    // The same module, with a service whose update-service switch the test answers.
    device_.reset();
    CHADevice::DeinitializeModule();
    ASSERT_EQ(CHADevice::initialize_module(reinterpret_cast<ssc::LoggerObject*>(&storage_),
                                           &UpdateServiceCallback, &storage_,
                                           HA_TRANSPORT_INTERNAL, 0, 0),
              0u);
    Make(SYNCH_MIRROR);
    device_->SetRole(1, HA_FAILOVER_HEARTBEAT);
    g_update_service_answer = 0;
    g_update_service_calls = 0;
    g_update_service_last_action = 0;
    storage_.script = [this](const ssc::Pairs& request) {
      const std::string& name = request[0].first;
      if (name == "StorageFeaturesInfo") {
        return SnapshotStorageAnswer{{{"StorageIsSnapshotSupported", "Yes"}}};
      }
      if (name == "GetSnapshotsList") {
        return SnapshotStorageAnswer{ListOf({Offset(4, 9, kSnapshotTypeSynchronous)})};
      }
      if (name == "Query" && request[0].second == "SnapshotCreationStatus") {
        return SnapshotStorageAnswer{
            {{"Query", "Completed"}, {"Status", "0"}, {"ResultCode", "0"}, {"SnapshotOffset", "10"}}};
      }
      if (name == "Query") {
        return SnapshotStorageAnswer{
            {{"Query", "Completed"}, {"SnapshotsDiffSize", std::to_string(changed_kib_)}}};
      }
      return SnapshotStorageAnswer{{{name, "Completed"}}};
    };
    ASSERT_EQ(device_->storage().UpdateFeaturesInfo(), 0u);
  }
  size_t Snapshots() const { return Sent("CreateSnapshot").size(); }

  uint64_t changed_kib_ = 0;
};

TEST_F(SchedulerTest, TheUpdateServiceIsHeldOffOnlyWhileThisNodeHoldsTheOnlyCopy) {
  CHAPartnerNode* partner = Link(2);
  partner->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  struct Step {
    const char* what;
    uint32_t answer;
    uint32_t partner_status;
    bool held_off;
    uint32_t calls;        // switch requests so far
    uint32_t last_action;  // 2 off, 1 on
  };
  const Step steps[] = {
      {"a service that cannot switch it", 50, HA_SYNC_STATUS_NOT_SYNCHRONIZED, false, 1, 2},
      {"asked again the next minute", 50, HA_SYNC_STATUS_NOT_SYNCHRONIZED, false, 2, 2},
      {"switched off", 0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, true, 3, 2},
      {"not asked again while off", 0, HA_SYNC_STATUS_NOT_SYNCHRONIZED, true, 3, 2},
      {"a refused switch back keeps it off", 50, HA_SYNC_STATUS_SYNCHRONIZED, true, 4, 1},
      {"on again with a synchronized partner", 0, HA_SYNC_STATUS_SYNCHRONIZED, false, 5, 1},
      {"left alone with a synchronized partner", 0, HA_SYNC_STATUS_SYNCHRONIZED, false, 5, 1},
  };
  for (const Step& step : steps) {
    g_update_service_answer = step.answer;
    partner->SetSyncStatus(step.partner_status);
    EXPECT_EQ(device_->SchedulerCycle(kNow), 0u) << step.what;
    EXPECT_EQ(device_->UpdateServiceHeldOff(), step.held_off) << step.what;
    EXPECT_EQ(g_update_service_calls.load(), step.calls) << step.what;
    EXPECT_EQ(g_update_service_last_action.load(), step.last_action) << step.what;
  }
}

TEST_F(SchedulerTest, ASnapshotIsTakenAtOneGibibyteOfChangeAndNotAgainForTenMinutes) {
  struct Step {
    const char* what;
    uint64_t changed_kib;
    uint64_t now;
    size_t snapshots;
  };
  const Step steps[] = {
      {"1023 MiB changed", 1023 * kMiB + kMiB - 1, kNow, 0},
      {"1024 MiB changed", 1024 * kMiB, kNow, 1},
      {"599 s later", 4096 * kMiB, kNow + 599, 1},
      {"600 s later", 4096 * kMiB, kNow + 600, 2},
  };
  for (const Step& step : steps) {
    changed_kib_ = step.changed_kib;
    EXPECT_EQ(device_->SchedulerCycle(step.now), 0u) << step.what;
    EXPECT_EQ(Snapshots(), step.snapshots) << step.what;
  }
}

TEST_F(SchedulerTest, OnlyTheActiveMirrorOnDutyTakesTheSnapshot) {
  changed_kib_ = 2048 * kMiB;
  device_->set_is_node_active(false);
  EXPECT_EQ(device_->SchedulerCycle(kNow), 0u);
  EXPECT_EQ(Snapshots(), 0u) << "not active";
  device_->set_is_node_active(true);
  device_->SetRole(3, HA_FAILOVER_HEARTBEAT);
  Link(2);  // synchronized, and a lower priority number than this node's 3
  EXPECT_EQ(device_->SchedulerCycle(kNow), 0u);
  EXPECT_EQ(Snapshots(), 0u) << "the partner is on duty";
}

// A device whose automatic synchronisation is off runs no thread of it, so each scheduler
// minute rechecks the partners it sees synchronised by another node: the answer "in step" that
// stood for two send time-outs is taken (this node marked nothing for the partner meanwhile).
// Before, such a device kept a stale "synchronizing" for good, marking its writes for a partner
// that served in step.
TEST_F(SchedulerTest, WithoutAutomaticSynchronisationAPartnerSeenSynchronizedElsewhereIsRechecked) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  CHAPartnerNode* partner = Link(2);
  partner->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZING);  // by another node, as its word had it
  lun(0).AnswerControl(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
                       AnswerWords({HA_SYNC_STATUS_SYNCHRONIZED, 100, 1, 0, 0}, 20));
  ASSERT_FALSE(device_->IsAutoSyncRunning());
  const auto asked = [&] {
    return lun(0).ControlCount(COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST);
  };
  const size_t asked_at_link = asked();
  EXPECT_EQ(device_->SchedulerCycle(kNow), 0u);
  EXPECT_EQ(asked(), asked_at_link + 1);
  EXPECT_EQ(partner->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZING) << "taken before it stood";
  clock.Advance(2'000ull * device_->GetIScsiCmdSendTimeout());
  EXPECT_EQ(device_->SchedulerCycle(kNow + 60), 0u);
  EXPECT_EQ(partner->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  device_.reset();  // its links wait on this test's clock, and so may the partner's target
  partners_.clear();
}

// A task whose thread ends with the status it is given.
class EndingTask final : public CAsyncTaskCustom {
 public:
  EndingTask(uint64_t id, uint32_t status) : CAsyncTaskCustom(id, kTaskCreateSnapshot), end_(status) {}
  ~EndingTask() override { Stop(); }

 protected:
  uint32_t ExecuteTask() override {
    SetStatusError(end_, end_ == kTaskFailed ? 170 : 0);
    return end_ == kTaskDone ? 0 : kTaskFailed;
  }

 private:
  uint32_t end_;
};

// Done and failed tasks go once they ended more than five minutes ago; a task still reporting
// itself running stays however long ago its thread ended.
TEST_F(SchedulerTest, FinishedTasksArePurgedFiveMinutesAfterTheirEnd) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  std::vector<uint64_t> ids;
  for (const uint32_t status : {kTaskDone, kTaskFailed, kTaskRunning}) {
    ids.push_back(device_->GetUniqueAsyncTaskID());
    auto* task = new EndingTask(ids.back(), status);
    ASSERT_EQ(task->Run(), 0u);
    task->Stop();  // waits for its thread's end
    device_->AddAsyncTask(task);
  }
  uint32_t detail = 0;
  clock.Advance(300000);
  EXPECT_EQ(device_->SchedulerCycle(kNow), 0u);
  EXPECT_EQ(device_->GetAsyncTaskStatus(ids[1], &detail), kTaskFailed);
  EXPECT_EQ(detail, 170u) << "kept for five minutes";
  clock.Advance(1);
  EXPECT_EQ(device_->SchedulerCycle(kNow), 0u);
  for (const uint64_t purged : {ids[0], ids[1]}) {
    EXPECT_EQ(device_->GetAsyncTaskStatus(purged, &detail), kTaskFailed);
    EXPECT_EQ(detail, 1168u) << "gone";
  }
  EXPECT_EQ(device_->GetAsyncTaskStatus(ids[2], &detail), kTaskRunning);
}

}  // namespace
}  // namespace duplane::testing
