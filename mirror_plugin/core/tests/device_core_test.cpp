#include <gtest/gtest.h>

#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/testing/partner_nodes.h"

namespace duplane {
namespace {

TEST(StorageRequestTest, ARead16CarriesTheBlockAddressAndCountBigEndian) {
  StorageReadWriteRequest request;
  uint8_t data[4096];
  int context = 0;
  auto completion = [](void*) {};
  BuildStorageReadWriteRequest(&request, false, 0x0102030405060708ull, 8, data, sizeof data,
                               completion, &context);
  const std::vector<uint8_t> cdb(request.record.m_Cdb, request.record.m_Cdb + 16);
  EXPECT_EQ(cdb, (std::vector<uint8_t>{0x88, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 8, 0, 0}));
  EXPECT_EQ(request.record.m_Length, 132);
  EXPECT_EQ(request.record.m_OwnRecord, 1);
  EXPECT_EQ(request.record.CdbLength, 16);
  EXPECT_EQ(request.record.m_DataTransferLength, 4096u);
  // The record's pointers lie where no pointer may be read by reference (EXPECT_EQ's): by value.
  const ssc::BufferDescriptor* buffers = request.record.m_DataBuffers.Buffers;
  const void* inline_data = request.record.m_InlineBuffer.Ptr;
  const uint8_t* sense = request.record.m_SenseInfoBuffer;
  EXPECT_EQ(buffers, &request.record.m_InlineBuffer);
  EXPECT_EQ(inline_data, data);
  EXPECT_EQ(request.record.m_InlineBuffer.Flags, 0u);  // the data is the caller's
  EXPECT_EQ(sense, request.sense);
  EXPECT_EQ(request.context, &context);
  BuildStorageReadWriteRequest(&request, true, 1, 1, data, 512, completion, &context);
  EXPECT_EQ(request.record.m_Cdb[0], 0x8A);
}

// Every test that starts the module shuts it down, which brings back its defaults, so the
// module starts with them here in whatever order the tests run.
TEST(ModuleInitialisationTest, TheCasesOfTransportAndThreshold) {
  int logger = 0, context = 0;
  auto callback = [](void*, uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t*) {
    return 0u;
  };
  auto* log = reinterpret_cast<ssc::LoggerObject*>(&logger);
  // A refused initialisation keeps the transport as it was (an earlier test may have set it).
  const uint32_t transport = CHADevice::get_transport_type();
  EXPECT_EQ(CHADevice::initialize_module(log, nullptr, &context, 3, 9, 1), 87u);
  EXPECT_EQ(CHADevice::get_transport_type(), transport);
  EXPECT_EQ(CHADevice::replication_threshold(), 4u);
  EXPECT_EQ(CHADevice::service_callback(), nullptr);
  EXPECT_EQ(CHADevice::initialize_module(nullptr, callback, &context, 3, 9, 1), 87u);
  EXPECT_EQ(CHADevice::initialize_module(log, callback, nullptr, 3, 9, 1), 87u);
  EXPECT_EQ(CHADevice::replication_threshold(), 4u);

  struct Case {
    uint32_t transport;
    uint32_t threshold;
    uint32_t result;
    uint32_t threshold_after;
  };
  const Case cases[] = {
      {HA_TRANSPORT_MSINITIATOR, 0, 0, 4},  // 0 keeps the default
      {7, 9, 1630, 9},                      // an unknown transport still takes the threshold
      {HA_TRANSPORT_INTERNAL, 0, 0, 9},     // 0 keeps what was set
      {HA_TRANSPORT_INTERNAL, 0x20, 0, 0x20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CHADevice::initialize_module(log, callback, &context, c.transport, c.threshold,
                                           NODE_SHUTDOWN_ALUA),
              c.result)
        << c.transport;
    EXPECT_EQ(CHADevice::replication_threshold(), c.threshold_after) << c.transport;
    EXPECT_EQ(CHADevice::get_transport_type(), c.transport);
  }
  EXPECT_EQ(CHADevice::service_context(), &context);
  EXPECT_EQ(CHADevice::shutdown_type(), NODE_SHUTDOWN_ALUA);
  CHADevice device;  // takes the module's shutdown type
  EXPECT_EQ(device.GetNodeShutdownType(), NODE_SHUTDOWN_ALUA);
  EXPECT_EQ(CHADevice::DeinitializeModule(), 0u);
  // The library stays loaded: the next start finds the defaults, not this start's choices.
  EXPECT_EQ(CHADevice::get_transport_type(), 2u);
  EXPECT_EQ(CHADevice::replication_threshold(), 4u);
  EXPECT_EQ(CHADevice::shutdown_type(), NODE_SHUTDOWN_CLOSE_CONNECTIONS);
}

class PartneredDevice final : public CHADevice {
 public:
  void Adopt(CHAPartnerNode* partner) {
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(partner);
    partner_lock.leave_writer();
  }
};

TEST(DeviceObjectTest, ANewDeviceHasItsDefaultsAndOwnsItsPartners) {
  std::vector<CHAPartnerNode*> held;
  {
    PartneredDevice device;
    EXPECT_EQ(device.node_type(), SYNCH_MIRROR);
    EXPECT_EQ(device.GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    EXPECT_EQ(device.GetSyncPercent(), 0u);
    EXPECT_EQ(device.GetSyncType(), 0u);
    EXPECT_EQ(device.GetSyncDelay(), 50u);
    EXPECT_EQ(device.GetIScsiCmdSendTimeout(), 15u);
    EXPECT_EQ(device.GetCmdExecTimeWarningLimit(), 0u);
    EXPECT_EQ(device.GetAutoSyncPeriodForPerfDeg(), 0u);
    EXPECT_EQ(device.GetNodeShutdownType(), CHADevice::shutdown_type());
    EXPECT_FALSE(device.GetFlag(kFlagSmisHidden));

    CHAPartnerNode* mirror = testing::PartnerNodeFor(&device, 1, SYNCH_MIRROR, "iqn.mirror");
    CHAPartnerNode* replica = testing::PartnerNodeFor(&device, 2, ASYNCH_REPLICA, "iqn.replica");
    CHAPartnerNode* witness = testing::PartnerNodeFor(&device, 3, WITNESS_NODE, "iqn.witness");
    held = {mirror, replica, witness};
    for (CHAPartnerNode* partner : held) partner->reference();  // the test's own hold
    device.Adopt(replica);
    device.Adopt(mirror);
    device.Adopt(witness);
    struct Case {
      uint32_t mask;
      std::vector<CHAPartnerNode*> partners;
    };
    const Case cases[] = {
        {kNodesSynchronous, {mirror}},
        {kNodesWithStorage, {replica, mirror}},
        {SYNCH_MIRROR | WITNESS_NODE, {mirror, witness}},
        {0, {}},
        {kNodesAll, {replica, mirror, witness}},
    };
    for (const Case& c : cases) {
      std::vector<CHAPartnerNode*> found{mirror};  // replaced, not appended to
      EXPECT_EQ(device.GetPartnerNodes(&found, c.mask), 0u);
      EXPECT_EQ(found, c.partners) << c.mask;
    }
  }
  // The device released its references: the test's are the last.
  for (CHAPartnerNode* partner : held) EXPECT_EQ(partner->dereference(), 0u);
}

TEST(DeviceObjectTest, SynchronisationTypesHaveTheirDisplayNames) {
  const std::pair<uint32_t, const char*> names[] = {
      {0, "Unknown"}, {1, "Full"}, {2, "Fast"}, {3, "Clear"}, {4, "Already Synchronized"},
      {5, "Fast Snapshot"}, {6, "Full Snapshot"}, {7, "Full Hash"}, {8, "Unknown"}};
  for (const auto& [type, name] : names) EXPECT_STREQ(SyncTypeDisplayName(type), name) << type;
  EXPECT_TRUE(HasStorage(SYNCH_MIRROR));
  EXPECT_TRUE(HasStorage(ASYNCH_REPLICA));
  EXPECT_FALSE(HasStorage(HEARTBEAT_NODE));
  EXPECT_FALSE(HasStorage(WITNESS_NODE));
}

class DoneTask final : public CAsyncTaskCustom {
 public:
  DoneTask(uint64_t id, uint32_t status, uint32_t error, uint32_t type = kTaskCreateSnapshot)
      : CAsyncTaskCustom(id, type) {
    SetStatusError(status, error);
  }
  ~DoneTask() override { Stop(); }

 protected:
  uint32_t ExecuteTask() override { return 0; }
};

TEST(DeviceTaskListTest, AFinishedTaskIsAnsweredOnceAndAFailedOneKeepsItsDetail) {
  CHADevice device;
  const uint64_t first = device.GetUniqueAsyncTaskID();
  const uint64_t second = device.GetUniqueAsyncTaskID();
  EXPECT_EQ(second, first + 1);
  device.AddAsyncTask(new DoneTask(first, kTaskDone, 0));
  device.AddAsyncTask(new DoneTask(second, kTaskFailed, 170));
  uint32_t detail = 0;
  EXPECT_EQ(device.GetAsyncTaskStatus(first, &detail), kTaskDone);
  EXPECT_EQ(device.GetAsyncTaskStatus(first, &detail), kTaskFailed);
  EXPECT_EQ(detail, 1168u);  // gone after its answer
  EXPECT_EQ(device.GetAsyncTaskStatus(second, &detail), kTaskFailed);
  EXPECT_EQ(detail, 170u);
  EXPECT_EQ(device.GetAsyncTaskStatus(second, &detail), kTaskFailed);
  EXPECT_EQ(detail, 170u);
}

// One snapshot operation runs at a time: a running create or delete counts wherever it stands in
// the list, a finished one before it or a running task of another kind does not.
TEST(DeviceTaskListTest, ASnapshotTaskIsPendingWhileAnyCreateOrDeleteRuns) {
  struct Task {
    uint32_t type;
    uint32_t status;
  };
  struct Case {
    std::vector<Task> tasks;
    bool pending;
  };
  const Case cases[] = {
      {{}, false},
      {{{kTaskCreateSnapshot, kTaskDone}}, false},
      {{{kTaskCreateSnapshot, kTaskRunning}}, true},
      {{{kTaskCreateSnapshot, kTaskDone}, {kTaskDeleteSnapshot, kTaskRunning}}, true},
      {{{kTaskDeleteSnapshot, kTaskFailed}, {kTaskDeleteSnapshotsWithExceptions, kTaskRunning}},
       true},
      {{{kTaskGlobalCreateSnapshot, kTaskRunning}, {kTaskKestrinMount, kTaskRunning}}, false},
  };
  for (const Case& c : cases) {
    CHADevice device;
    for (const Task& task : c.tasks) {
      device.AddAsyncTask(new DoneTask(device.GetUniqueAsyncTaskID(), task.status, 0, task.type));
    }
    EXPECT_EQ(device.IsSnapshotTaskPending(), c.pending) << c.tasks.size() << " tasks";
  }
}

}  // namespace
}  // namespace duplane

namespace duplane {
namespace {

TEST(DeviceObjectTest, TheCommandExecutorOfADeviceWithoutStorage) {
  CHADevice device;
  ssc::LUMIVANE_SCSI_COMMAND command{};
  uint8_t descriptor[kCscdDescriptorLength] = {0xE4};
  EXPECT_FALSE(device.execScsiCommand(&command));  // nothing to dispatch to
  EXPECT_EQ(device.openDeviceLun(descriptor), nullptr);
  EXPECT_FALSE(device.getDeviceCSCDDescriptor(3, descriptor));
  // The interface's own execute calls the completion whatever the command's fate.
  bool completed = false;
  auto completion = [](void* context) { *static_cast<bool*>(context) = true; };
  EXPECT_FALSE(device.execScsiCommandEx(nullptr, &command, completion, &completed));
  EXPECT_TRUE(completed);
  // A command taken back completes through the routine it carries, with its status.
  completed = false;
  command.m_CompletionRoutine = completion;
  command.m_CompletionContext = &completed;
  command.m_ScsiStatus = ssc::kScsiReservationConflict;
  EXPECT_TRUE(device.onSscCompleted(&command));
  EXPECT_TRUE(completed);
  EXPECT_EQ(command.m_RequestStatus, ssc::kRequestBusy);
}

}  // namespace
}  // namespace duplane
