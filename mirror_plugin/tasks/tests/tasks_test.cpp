#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/tasks/mount_tasks.h"
#include "mirror_plugin/tasks/snapshot_tasks.h"
#include "mirror_plugin/tasks/storage_tasks.h"
#include "mirror_plugin/tasks/token_tasks.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "platform/iscsi/testing/initiator_service_library.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

// Runs the task to its end and gives its status and error.
std::pair<uint32_t, uint32_t> RunToEnd(CAsyncTaskCustom& task) {
  EXPECT_EQ(task.Run(), 0u);
  task.Stop();
  return {task.GetStatus(), task.GetError()};
}

class TaskDevice final : public CHADevice {
 public:
  explicit TaskDevice(uint32_t type = 1) { set_node(3, type); }
  // The device's threads call the overrides below until the device stops them.
  ~TaskDevice() override { StopThreadsAndPartners(); }
  uint32_t mount_result = 0;
  std::vector<CHAPartnerNode*> partners;
  std::vector<SnapshotInformation> excluded;
  uint32_t last_sync_id = 0;

  // The name its partners' links log in with.
  std::string TargetName() const override { return "iqn.2026-12.local.lumivane:tasks"; }
  uint32_t KestrinMountLocalTarget() override { return mount_result; }
  uint32_t KestrinMountPartnerTarget(CHAPartnerNode*) override { return 0; }
  uint32_t GetPartnerNodes(std::vector<CHAPartnerNode*>* out, uint32_t) override {
    *out = partners;
    return 0;
  }
  uint32_t GetSynchronousHASnapshotListExcludedForDeletion(std::vector<SnapshotInformation>* out,
                                                           uint32_t) override {
    *out = excluded;
    return 0;
  }
  uint32_t DeleteSynchronousSnapshot(uint32_t) override { return 0; }
  void SetLastSyncSnapshotId(uint32_t id, bool) override { last_sync_id = id; }
};

class SnapshotStorage final : public CHAStorageDevice {
 public:
  bool supported = false;
  uint32_t created = 0;
  StorageFeatures GetFeaturesInfo() const override { return {0, supported}; }
  uint32_t CreateSnapshot(uint8_t, uint32_t, const std::string&, const std::string&, uint32_t,
                          uint32_t, uint32_t, uint32_t*, uint64_t, uint32_t, uint32_t, uint32_t,
                          uint32_t) override {
    ++created;
    return 0;
  }
};

// A task stopped as its device closes whose thread asks the device's task list on its way (as
// a snapshot creation asks whether another is pending as it begins): the close stops the tasks
// without holding the list, so the two do not wait for each other (a node could not be
// stopped while a scheduled snapshot was just starting).
class ListAskingTask final : public CAsyncTaskCustom {
 public:
  ListAskingTask(CHADevice& device, std::atomic<bool>& asked)
      : CAsyncTaskCustom(1, kTaskGlobalCreateSnapshot), device_(device), asked_(asked) {}
  ~ListAskingTask() override { Stop(); }

 protected:
  uint32_t ExecuteTask() override {
    os::WaitForOne(*stop_event(), os::kInfinite);
    asked_ = !device_.IsSnapshotTaskPending();  // the list is empty by now
    SetStatusError(kTaskDone, 0);
    return 0;
  }

 private:
  CHADevice& device_;
  std::atomic<bool>& asked_;
};

TEST(AsyncTaskListTest, ADeviceClosingStopsATaskThatAsksTheTaskList) {
  TaskDevice device;
  std::atomic<bool> asked{false};
  auto* task = new ListAskingTask(device, asked);
  ASSERT_EQ(task->Run(), 0u);
  device.AddAsyncTask(task);
  device.DeleteAsyncTasks();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(device.IsSnapshotTaskPending());
}

TEST(SnapshotTaskTest, ALocalSnapshotGoesWhereTheNodeCanTakeIt) {
  TaskDevice device;
  SnapshotStorage storage;
  CAsyncTaskCreateSnapshot none(1);
  EXPECT_EQ(none.Init(nullptr, &storage, 0, 1, "n", "d", 5, 1, 0, 0, 0, 0, 0, 0), 87u);
  EXPECT_EQ(none.Init(&device, &storage, 0, 1, std::string(260, 'n').c_str(), "d", 5, 1, 0, 0, 0,
                      0, 0, 0),
            87u);
  // No snapshot support and no tracking: nothing to take, and done.
  ASSERT_EQ(none.Init(&device, &storage, 0, 1, "n", "d", 5, 1, 0, 0, 0, 0, 0, 0), 0u);
  SnapshotInformation before;
  none.GetSnapshotInfo(&before);
  EXPECT_STREQ(before.creation_time, "0");
  EXPECT_EQ(RunToEnd(none), (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_EQ(storage.created, 0u);
  EXPECT_EQ(device.last_sync_id, 5u);  // a synchronous mirror's method-1 snapshot is recorded

  // Type 2 while tracking and without storage snapshots: none taken, the time recorded.
  device.tracker_state = 1;
  CAsyncTaskCreateSnapshot tracked(2);
  ASSERT_EQ(tracked.Init(&device, &storage, 0, 1, "n", "d", 6, 2, 0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(RunToEnd(tracked), (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_GT(device.last_snapshot_time.load(), 0);
  EXPECT_EQ(storage.created, 0u);

  device.tracker_state = 0;
  storage.supported = true;
  CAsyncTaskCreateSnapshot taken(3);
  ASSERT_EQ(taken.Init(&device, &storage, 0, 1, "n", "d", 7, 1, 0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(RunToEnd(taken), (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_EQ(storage.created, 1u);
  SnapshotInformation after;
  taken.GetSnapshotInfo(&after);
  EXPECT_EQ(after.status, kSnapshotCreated);
  EXPECT_EQ(after.sync_id, 7u);
  EXPECT_EQ(after.final_byte, 255);
}

TEST(SnapshotTaskTest, AGlobalDeletionOfAnExcludedSnapshotFailsWithoutError) {
  TaskDevice device;
  device.excluded.resize(1);
  device.excluded[0].sync_id = 9;
  CAsyncTaskGlobalDeleteSnapshot task(1);
  EXPECT_EQ(task.Init(&device, 0), 87u);
  ASSERT_EQ(task.Init(&device, 9), 0u);
  EXPECT_EQ(RunToEnd(task), (std::pair<uint32_t, uint32_t>{1627, 0}));
  CAsyncTaskGlobalDeleteSnapshot other(2);
  ASSERT_EQ(other.Init(&device, 10), 0u);
  EXPECT_EQ(RunToEnd(other), (std::pair<uint32_t, uint32_t>{0, 0}));
}

// A partner over real iSCSI whose mount task answers "pending" until told otherwise.
class PendingPartner {
 public:
  explicit PendingPartner(CHADevice* device) {
    std::string error;
    started = partner_.Start(&error, "127.0.0.1", 0);
    partner_.lun().AnswerControl(COMMAND_HA_IS_DEVICE_READY, testing::Good());
    partner_.lun().AnswerControl(COMMAND_HA_CHECK_BACKWARD_CONNECTION, Word(1));
    partner_.lun().AnswerControl(COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, Word(135));
    partner_.lun().AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, Word(997));
    if (started) node = testing::PartnerNodeFor(device, 1, 1, testing::kPartnerTarget, partner_.port());
  }
  ~PendingPartner() {
    if (node != nullptr) node->dereference();
  }
  size_t Polls() { return partner_.lun().ControlCount(COMMAND_HA_GET_ASYNC_TASK_STATUS); }
  void Finish() { partner_.lun().AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, Word(0)); }
  // The global mount, asleep between two polls of this partner (it alone sleeps on the clock),
  // is moved on by one poll interval: it polls once more and then sleeps again or ends. A mount
  // that ended early fails the test here.
  void PollOnceMore(os::ManualClock& clock, const CAsyncTaskCustom& task) {
    ASSERT_TRUE(clock.AwaitSleepersUnless(1, *task.ended())) << "the mount ended early";
    const size_t polls = Polls();
    clock.Advance(kPartnerPollIntervalMs);
    EXPECT_TRUE(Eventually([&] { return Polls() > polls; }));
  }

  bool started = false;
  CHAPartnerNode* node = nullptr;

 private:
  static testing::ScriptedAnswer Word(uint32_t value) {
    testing::ScriptedAnswer answer = testing::Good();
    answer.data = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return answer;
  }
  testing::ScriptedPartner partner_;
};

// The operating system's initiator service, hosted by the test process as a node hosts it.
class HostedInitiator {
 public:
  HostedInitiator() {
    running_ = service_.Load() == 0 && service_.Start(state_.path().c_str()) == 0;
  }
  ~HostedInitiator() {
    if (running_) service_.Stop();
  }
  bool running() const { return running_; }

 private:
  os::testing::TempFolder state_;
  initiator::testing::InitiatorServiceLibrary service_;
  bool running_ = false;
};

TEST(MountTaskTest, TheGlobalMountWaitsForEachPartnerWithinItsLimit) {
  HostedInitiator initiator;
  ASSERT_TRUE(initiator.running());
  TaskDevice alone;
  CAsyncTaskGlobalKestrinMount without(1);
  EXPECT_EQ(without.Init(nullptr), 87u);
  ASSERT_EQ(without.Init(&alone), 0u);
  EXPECT_EQ(RunToEnd(without), (std::pair<uint32_t, uint32_t>{0, 0}));
  alone.mount_result = 5;
  CAsyncTaskGlobalKestrinMount failing(2);
  ASSERT_EQ(failing.Init(&alone), 0u);
  EXPECT_EQ(RunToEnd(failing), (std::pair<uint32_t, uint32_t>{1627, 1627}));

  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  TaskDevice device;
  PendingPartner slow(&device);
  ASSERT_TRUE(slow.started);
  ASSERT_NE(slow.node, nullptr);
  ASSERT_TRUE(Eventually([&] { return slow.node->IsExistValidConnection(1); }));
  device.partners = {slow.node};
  CAsyncTaskGlobalKestrinMount polled(3);
  ASSERT_EQ(polled.Init(&device), 0u);
  ASSERT_EQ(polled.Run(), 0u);
  for (size_t polls = 1; polls <= 3; ++polls) {
    ASSERT_TRUE(clock.AwaitSleepersUnless(1, *polled.ended())) << "the mount ended early";
    EXPECT_EQ(slow.Polls(), polls);
    EXPECT_EQ(polled.GetStatus(), kTaskRunning);
    if (polls < 3) slow.PollOnceMore(clock, polled);
  }
  slow.Finish();
  slow.PollOnceMore(clock, polled);
  polled.Stop();
  EXPECT_EQ(slow.Polls(), 4u);
  EXPECT_EQ(polled.GetStatus(), 0u);

  // A partner whose task never ends is polled each interval and given up after the limit. The
  // clock moves one interval at a time, so that no request in flight meanwhile (the channel's
  // probes among them) sees more than that pass before it is answered.
  PendingPartner stuck(&device);
  ASSERT_NE(stuck.node, nullptr);
  ASSERT_TRUE(Eventually([&] { return stuck.node->IsExistValidConnection(1); }));
  device.partners = {stuck.node};
  CAsyncTaskGlobalKestrinMount limited(4);
  ASSERT_EQ(limited.Init(&device), 0u);
  const uint64_t started = clock.MonotonicMilliseconds();
  ASSERT_EQ(limited.Run(), 0u);
  constexpr size_t kIntervals = kPartnerTaskWaitLimitMs / kPartnerPollIntervalMs;
  for (size_t interval = 0; interval < kIntervals; ++interval) {
    ASSERT_EQ(limited.GetStatus(), kTaskRunning) << interval;
    stuck.PollOnceMore(clock, limited);
  }
  limited.Stop();
  EXPECT_EQ(clock.MonotonicMilliseconds() - started, kPartnerTaskWaitLimitMs);
  EXPECT_EQ(stuck.Polls(), kIntervals + 1);
  EXPECT_EQ(limited.GetStatus(), 1627u);
  EXPECT_EQ(limited.GetError(), 1460u);
}

class EchoFilter final : public CHADeviceSscFilterExtendedCopyODX {
 public:
  EchoFilter() : CHADeviceSscFilterExtendedCopyODX(nullptr, nullptr, nullptr, nullptr) {}
  uint8_t onPopulateTokenInitFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command,
                                         uint64_t id) override {
    seen_id = id;
    seen_length = command->m_DataTransferLength;
    command->m_ScsiStatus = 0;
    return 7;
  }
  void onReceiveRODTokenInfoFromPartner(ssc::LUMIVANE_SCSI_COMMAND* command) override {
    static_cast<uint8_t*>(command->m_DataBuffers.Buffers[0].Ptr)[0] = 0xAB;
    command->m_DataTransferLength = 4;
  }
  uint64_t seen_id = 0;
  uint32_t seen_length = 0;
};

TEST(TokenTaskTest, APartnersLengthsAreCheckedBeforeTheyAreUsed) {
  EchoFilter filter;
  std::vector<uint8_t> request(8 + 48 + 16, 0);
  request[0] = 0x11;                 // request id
  request[8] = 132;                  // the serialised command
  request[8 + 10] = 16;              // CDB length
  request[8 + 44] = 16;              // data length
  request[8 + 48] = 0x5A;            // data
  CAsyncTaskPopulateTokenInit init(1);
  ASSERT_EQ(init.Init(&filter, request.data(), request.size()), 0u);
  EXPECT_EQ(init.command().buffer().used()[0], 0x5A);
  EXPECT_EQ(RunToEnd(init), (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_EQ(filter.seen_id, 0x11u);
  EXPECT_EQ(filter.seen_length, 16u);
  ASSERT_EQ(init.GetResultLength(), 20u);
  EXPECT_EQ(static_cast<const uint8_t*>(init.GetResultData())[0], 7);
  EXPECT_EQ(init.GetResultType(), 1u);

  request[8 + 44] = 17;  // more data than was sent
  CAsyncTaskPopulateTokenInit longer(2);
  EXPECT_EQ(longer.Init(&filter, request.data(), request.size()), 87u);
  request[8 + 44] = 16;
  request[8 + 10] = 17;  // a CDB longer than 16 bytes
  CAsyncTaskPopulateTokenInit cdb(3);
  EXPECT_EQ(cdb.Init(&filter, request.data(), request.size()), 87u);

  std::vector<uint8_t> receive(44, 0);
  receive[10] = 16;
  receive[16] = 0;
  receive[17] = 2;  // 512 bytes to receive
  CAsyncTaskReceiveRODTokenInfo info(4);
  ASSERT_EQ(info.Init(&filter, receive.data(), receive.size()), 0u);
  EXPECT_EQ(RunToEnd(info), (std::pair<uint32_t, uint32_t>{0, 0}));
  ASSERT_EQ(info.GetResultLength(), 23u + 4u);
  EXPECT_EQ(static_cast<const uint8_t*>(info.GetResultData())[23], 0xAB);
  receive[19] = 0x10;  // 256 MiB and more: refused
  CAsyncTaskReceiveRODTokenInfo huge(5);
  EXPECT_EQ(huge.Init(&filter, receive.data(), receive.size()), 87u);
}

class BecomingReadyStorage final : public CHAStorageDevice {
 public:
  uint32_t SendTestUnitReadyCommand(uint8_t* status, uint8_t* sense) override {
    *status = 2;
    std::memset(sense, 0, 18);
    sense[2] = 2;
    sense[12] = 4;
    sense[13] = 1;
    return 0;
  }
};

// A storage that is ready and whose snapshot metadata is in order.
class ReadyStorage final : public CHAStorageDevice {
 public:
  uint32_t SendTestUnitReadyCommand(uint8_t* status, uint8_t* sense) override {
    *status = 0;
    std::memset(sense, 0, 18);
    return 0;
  }
  bool IsReadOnly() override { return false; }
  uint32_t InitializeSnapshotsMetaData() override { return 0; }
};

TEST(StorageTaskTest, TheMetadataTaskWaitsForTheStorageUntilStopped) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  BecomingReadyStorage storage;
  CAsyncTaskSnapshotsMetaData task;
  ASSERT_EQ(task.Init(&storage), 0u);
  ASSERT_EQ(task.Run(), 0u);
  clock.AwaitBlockedWaiters(1);
  clock.Advance(kBecomingReadyRetryMs);
  clock.AwaitBlockedWaiters(1);
  EXPECT_EQ(task.Stop(), 0u);
  EXPECT_EQ(task.GetStatus(), 1627u);
  EXPECT_EQ(task.GetError(), 1223u);

  ReadyStorage ready;
  CAsyncTaskSnapshotsMetaData done;
  ASSERT_EQ(done.Init(&ready), 0u);
  EXPECT_EQ(RunToEnd(done), (std::pair<uint32_t, uint32_t>{0, 0}));

  CDistributedCriticalSection section(kSectionAux, DistributedSharerId(1));
  CAsyncTaskResetState reset;
  EXPECT_EQ(reset.Init(nullptr), 87u);
  ASSERT_EQ(reset.Init(&section), 0u);
  EXPECT_EQ(RunToEnd(reset), (std::pair<uint32_t, uint32_t>{0, 0}));
}

}  // namespace
}  // namespace duplane
