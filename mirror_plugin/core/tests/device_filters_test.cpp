// The filters around a mirrored device's command execution, over the real image-file device: the
// order in which the device asks them, what a partner's command skips, a command a filter takes
// over, and COMPARE AND WRITE and ALUA carried out on the device's own READ and WRITE.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane::testing {
namespace {

constexpr char kPartner[] = "iqn.2026-12.local.lumivane:node-b";
constexpr char kClient[] = "iqn.2026-12.local.lumivane:client";
constexpr uint32_t kOwnGroup = 2;  // the device's priority 1, plus 1
const std::vector<uint8_t> kRead10 = {0x28, 0, 0, 0, 0, 3, 0, 0, 1, 0};
const std::vector<uint8_t> kTestUnitReady = {0x00, 0, 0, 0, 0, 0};

// The compare-and-write filter with a record of the hooks it saw; it takes TEST UNIT READY over
// and keeps it until the test hands it back.
class RecordingFilter : public CHADeviceSscFilterCompareAndWrite {
 public:
  RecordingFilter(SscScsiCommandExecutorEx* device, CompareAndWriteMirror* mirror)
      : CHADeviceSscFilterCompareAndWrite(device, mirror) {}
  uint32_t onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) override {
    std::lock_guard hold(lock_);
    before.push_back(command->m_Cdb[0]);
    if (command->m_Cdb[0] == 0x00) {
      kept = command;
      return kFilterTakenOver;
    }
    return CHADeviceSscFilterCompareAndWrite::onBeforeExec(command);
  }
  void onAfterExec(ssc::LUMIVANE_SCSI_COMMAND* command) override {
    std::lock_guard hold(lock_);
    after.push_back(command->m_Cdb[0]);
  }
  std::mutex lock_;
  std::vector<uint8_t> before, after;
  ssc::LUMIVANE_SCSI_COMMAND* kept = nullptr;
};

class FilteredDevice : public DispatchDevice {
 public:
  // The device's filters as its SCSI extensions make them, with a recording compare-and-write
  // filter when asked; the device's own group in `state`.
  void InstallFilters(int32_t state, bool recording) {
    m_pALUAFilter = std::make_unique<HA_ALUA_Filter>(this, &no_locks_);
    m_pALUAFilter->add_target_port_group(kOwnGroup, state);
    if (recording) {
      auto filter = std::make_unique<RecordingFilter>(this, &caw_sharing_);
      recorder = filter.get();
      m_pHASscFilterCompareAndWrite = std::move(filter);
    } else {
      m_pHASscFilterCompareAndWrite =
          std::make_unique<CHADeviceSscFilterCompareAndWrite>(this, &caw_sharing_);
    }
  }
  HA_ALUA_Filter& alua() { return *m_pALUAFilter; }
  RecordingFilter* recorder = nullptr;

 private:
  std::unique_ptr<DeviceLocks> no_locks_;
};

class DeviceFiltersTest : public ImageDeviceHostTest {
 protected:
  void SetUp() override {
    ImageDeviceHostTest::SetUp();
    ASSERT_TRUE(Plain("disk", 1 << 20));
    ASSERT_EQ(device_.BindStorage("disk"), 0u);
    device_.AddPartnerNode(2, SYNCH_MIRROR, kPartner);
    device_.set_is_node_active(true);
  }
  FilteredDevice device_;
};

TEST_F(DeviceFiltersTest, APartnersCommandSkipsTheBeforeHooksButReachesTheAfterHooks) {
  device_.InstallFilters(kAluaStandby, true);
  TestSession partner(kPartner);
  const Completed read = Dispatch(device_, &partner, kRead10, {}, 512);
  EXPECT_EQ(read.scsi_status, ssc::kScsiGood);  // not refused for the standby state
  EXPECT_TRUE(device_.recorder->before.empty());
  EXPECT_EQ(device_.recorder->after, std::vector<uint8_t>{0x28});
}

TEST_F(DeviceFiltersTest, AnAnswerOfTheAluaFilterEndsTheAskingButEveryAfterHookRuns) {
  device_.InstallFilters(kAluaStandby, true);
  TestSession client(kClient);
  const Completed refused = Dispatch(device_, &client, kRead10, {}, 512);
  EXPECT_EQ(refused.scsi_status, ssc::kScsiCheckCondition);
  EXPECT_EQ(refused.key, ssc::kSenseNotReady);
  EXPECT_EQ(refused.asc, 0x04);
  EXPECT_EQ(refused.ascq, 0x0C);
  EXPECT_TRUE(device_.recorder->before.empty());
  EXPECT_EQ(device_.recorder->after, std::vector<uint8_t>{0x28});
  // The service's own command passes in every state.
  EXPECT_EQ(Dispatch(device_, nullptr, kRead10, {}, 512).scsi_status, ssc::kScsiGood);
}

TEST_F(DeviceFiltersTest, ACommandTakenOverCompletesOnlyWhenTheFilterHandsItBack) {
  device_.InstallFilters(kAluaActiveOptimized, true);
  TestSession client(kClient);
  uint8_t sense[18] = {};
  ssc::LUMIVANE_SCSI_COMMAND command{};
  command.m_Length = ssc::kScsiCommandLength;
  command.CdbLength = 6;
  command.m_SenseInfoBuffer = sense;
  command.m_SenseInfoBufferLength = sizeof sense;
  command.m_SessionInfo = &client.list;
  os::Event done(os::EventReset::kManual, false);
  command.m_CompletionRoutine = [](void* event) { static_cast<os::Event*>(event)->Set(); };
  command.m_CompletionContext = &done;
  ASSERT_EQ(device_.SscDispatch(&command, command.m_CompletionRoutine, &done), 0u);
  EXPECT_EQ(device_.recorder->kept, &command);
  EXPECT_FALSE(done.IsSet());
  EXPECT_TRUE(device_.recorder->after.empty());
  command.m_ScsiStatus = ssc::kScsiGood;
  EXPECT_TRUE(device_.onSscCompleted(&command));
  EXPECT_TRUE(done.IsSet());
  EXPECT_EQ(command.m_RequestStatus, ssc::kRequestSuccess);
  EXPECT_EQ(device_.recorder->after, std::vector<uint8_t>{0x00});
}

// COMPARE AND WRITE of one block at 3 that expects `expected` and writes `replacement`.
Completed CompareAndWrite(CHADevice& device, TestSession* session, uint8_t expected,
                          uint8_t replacement) {
  std::vector<uint8_t> data(1024, expected);
  std::fill(data.begin() + 512, data.end(), replacement);
  std::vector<uint8_t> cdb(16, 0);
  cdb[0] = 0x89;
  cdb[9] = 3;
  cdb[13] = 1;
  return Dispatch(device, session, cdb, data);
}

TEST_F(DeviceFiltersTest, CompareAndWriteRunsOnTheDevicesOwnReadAndWrite) {
  device_.InstallFilters(kAluaActiveOptimized, false);
  TestSession client(kClient);
  std::vector<uint8_t> cdb = {0x2A, 0, 0, 0, 0, 3, 0, 0, 1, 0};
  ASSERT_EQ(Dispatch(device_, &client, cdb, std::vector<uint8_t>(512, 0x11)).scsi_status,
            ssc::kScsiGood);
  const Completed written = CompareAndWrite(device_, &client, 0x11, 0x22);
  EXPECT_EQ(written.scsi_status, ssc::kScsiGood);
  EXPECT_EQ(written.request_status, ssc::kRequestSuccess);
  const Completed stale = CompareAndWrite(device_, &client, 0x11, 0x33);
  EXPECT_EQ(stale.scsi_status, ssc::kScsiCheckCondition);
  EXPECT_EQ(stale.key, ssc::kSenseMiscompare);
  EXPECT_EQ(stale.asc, 0x1D);
  EXPECT_EQ(Dispatch(device_, &client, kRead10, {}, 512).data, std::vector<uint8_t>(512, 0x22));
  // The Block Limits page of the device announces the length the filter takes.
  const Completed limits = Dispatch(device_, &client, {0x12, 1, 0xB0, 0, 64, 0}, {}, 64);
  ASSERT_EQ(limits.scsi_status, ssc::kScsiGood);
  EXPECT_EQ(limits.data[5], 0x80);
}

TEST_F(DeviceFiltersTest, AnAluaStateChangeReachesTheDevicesSessionsAndItsAnswers) {
  device_.InstallFilters(kAluaActiveOptimized, false);
  TestSession client(kClient);
  client.list.Session.SessionId = 0x77;
  ASSERT_EQ(device_.RegisterSession(client.entry()), 0u);
  EXPECT_TRUE(device_.alua().impicit_change_access_state(kOwnGroup, kAluaTransitioning));
  const Completed attention = Dispatch(device_, &client, kRead10, {}, 512);
  EXPECT_EQ(attention.key, ssc::kSenseUnitAttention);
  EXPECT_EQ(attention.asc, 0x2A);
  EXPECT_EQ(attention.ascq, 0x06);
  const Completed transitioning = Dispatch(device_, &client, kRead10, {}, 512);
  EXPECT_EQ(transitioning.key, ssc::kSenseNotReady);
  EXPECT_EQ(transitioning.ascq, 0x0A);
  const Completed inquiry = Dispatch(device_, &client, {0x12, 0, 0, 0, 36, 0}, {}, 36);
  EXPECT_EQ(inquiry.scsi_status, ssc::kScsiGood);
  EXPECT_EQ(inquiry.data[5] & 0x30, 0x10);  // implicit ALUA
  std::vector<uint8_t> report = {0xA3, 0x0A, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0};
  const Completed groups = Dispatch(device_, &client, report, {}, 16);
  EXPECT_EQ(groups.scsi_status, ssc::kScsiGood);
  EXPECT_EQ(groups.transfer, 16u);
  EXPECT_EQ(groups.data[4], 0x0F);  // the own group, transitioning
  ASSERT_EQ(device_.UnregisterSession(client.entry()), 0u);
  EXPECT_EQ(device_.alua().PendingUnitAttentions(0x77), 0u);
}

TEST_F(DeviceFiltersTest, ANodeShutDownInAluaModeKeepsItsClientsAndAnswersThemAsUnavailable) {
  ASSERT_EQ(CHADevice::initialize_module(log_.get(), &storage_service::DeviceHost::Callback,
                                         host_.get(), HA_TRANSPORT_INTERNAL, 0, NODE_SHUTDOWN_ALUA),
            0u);
  FilteredDevice device;  // takes the module's shutdown type
  ASSERT_EQ(device.BindStorage("disk"), 0u);
  device.set_is_node_active(true);
  device.InstallFilters(kAluaActiveOptimized, false);
  TestSession client(kClient);
  client.list.Session.SessionId = 0x78;
  ASSERT_EQ(device.RegisterSession(client.entry()), 0u);
  device.ShutdownCurrentNode(true, false, nullptr, false);
  EXPECT_FALSE(device.get_is_node_active());
  EXPECT_EQ(device.alua().get_target_port_group_state(kOwnGroup), kAluaUnavailable);
  // The session stays and hears of the change first, then of the state on every command.
  EXPECT_EQ(Dispatch(device, &client, kRead10, {}, 512).key, ssc::kSenseUnitAttention);
  for (int k = 0; k < 2; ++k) {
    const Completed refused = Dispatch(device, &client, kRead10, {}, 512);
    EXPECT_EQ(refused.key, ssc::kSenseNotReady);
    EXPECT_EQ(refused.asc, 0x04);
    EXPECT_EQ(refused.ascq, 0x0C);
  }
  EXPECT_EQ(Dispatch(device, &client, {0x12, 0, 0, 0, 36, 0}, {}, 36).scsi_status, ssc::kScsiGood);
  ASSERT_EQ(device.UnregisterSession(client.entry()), 0u);
}

}  // namespace
}  // namespace duplane::testing
