/*
 * Runs SCSI commands through a device opened from an image file, along the two ways they can
 * arrive. Some tests submit engine tasks as the iSCSI side does; others call the host's service
 * callback as a plug-in does, obtain an interface or a LUN object, and send commands through that.
 * Each command is waited for before its result is read, since completion may come from another
 * thread. The remaining tests cover a closed device, sessions, and the facts and error codes the
 * callback returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/storage_interface.h"
#include "platform/storage_service/plugin_host/tests/engine_task.h"
#include "platform/storage_service/plugin_host/tests/host_fixture.h"

namespace storage_service {
namespace {

class CommandPathTest : public HostFixture {
 protected:
  // The base SetUp comes first because it provides the host that CreateDevice works on. The name
  // "disk1" is the one later tests use to close the device and to look it up.
  void SetUp() override {
    HostFixture::SetUp();
    device_ = CreateDevice("disk1", {{"file", CreateImage("disk", 1)}, {"asyncmode", async()}});
  }
  // SetUp reads this through virtual dispatch, which reaches the derived class because the test
  // framework calls SetUp after construction; a call from the constructor would get "no".
  virtual const char* async() const { return "no"; }

 public:
  // The wait also keeps a task on the caller's stack alive until the device is done with it. It is
  // public so that the free function below can call it.
  void Issue(EngineTask& task) {
    device_->Submit(task);
    task.Wait();
  }

 protected:
  std::shared_ptr<HostedDevice> device_;
};

class AsyncCommandPathTest : public CommandPathTest {
  const char* async() const override { return "yes"; }
};

// One body serves both fixtures, so the synchronous and the asynchronous mode must give the same
// data, statuses and sense codes.
void WritesReadBackAndRefusalsCarrySense(CommandPathTest& test) {
  std::vector<uint8_t> data(2 * 512);
  // The pattern wraps at 256: byte 37 becomes 259 - 256 = 3. It differs from the zeros the read
  // buffers start with, so a read that delivers nothing is noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  EngineTask write(Rw10(0x2A, 100, 2), iscsi::DataDirection::kWrite, data);
  test.Issue(write);
  EXPECT_EQ(write.status, ssc::kScsiGood);
  EXPECT_EQ(write.transfer_length, data.size());

  EngineTask read(Rw10(0x28, 100, 2), iscsi::DataDirection::kRead, std::vector<uint8_t>(1024));
  test.Issue(read);
  EXPECT_EQ(read.status, ssc::kScsiGood);
  EXPECT_EQ(read.buffer_, data);

  // The initiator left room for one block of two: one block arrives, the overflow shows.
  EngineTask short_read(Rw10(0x28, 100, 2), iscsi::DataDirection::kRead, std::vector<uint8_t>(512));
  test.Issue(short_read);
  EXPECT_EQ(short_read.status, ssc::kScsiGood);
  // The length is what the command would transfer, 2 * 512 = 1024, not the 512 bytes that fitted.
  // The difference is how the initiator's side can tell that data was left over.
  EXPECT_EQ(short_read.transfer_length, 1024u);
  EXPECT_TRUE(std::equal(short_read.buffer_.begin(), short_read.buffer_.end(), data.begin()));

  // Block 2048 has to lie past the end of the image made in SetUp, so the read is refused and the
  // sense code gives the reason.
  EngineTask beyond(Rw10(0x28, 2048, 1), iscsi::DataDirection::kRead, std::vector<uint8_t>(512));
  test.Issue(beyond);
  EXPECT_EQ(beyond.status, ssc::kScsiCheckCondition);
  EXPECT_EQ(beyond.sense_code(), ssc::kSenseLbaOutOfRange);
}

TEST_F(CommandPathTest, WritesReadBackAndRefusalsCarrySense) { WritesReadBackAndRefusalsCarrySense(*this); }
TEST_F(AsyncCommandPathTest, WritesReadBackAndRefusalsCarrySense) { WritesReadBackAndRefusalsCarrySense(*this); }

// The test still holds the device after the close. A command sent then must be completed with an
// error rather than dropped, or the wait in Issue would not return.
TEST_F(CommandPathTest, ClosedDeviceAnswersNotReadyInsteadOfRunning) {
  ASSERT_EQ(host_->CloseDevice("disk1", 0), ssc::kStatusSuccess);
  EngineTask read(Rw10(0x28, 0, 1), iscsi::DataDirection::kRead, std::vector<uint8_t>(512));
  Issue(read);
  EXPECT_EQ(read.status, ssc::kScsiCheckCondition);
  EXPECT_EQ(read.sense_code(), ssc::kSenseLogicalUnitNotReady);
}

TEST_F(CommandPathTest, SessionsReachThePluginAndTheirCommandsCarryThem) {
  iscsi::SessionInfo session;
  session.session_id = 7;
  session.initiator_name = "iqn.2026-12.local.lumivane:initiator";
  // The suffix has the form ParseIsid accepts: the marker ",i,0x" and 12 hex digits.
  session.initiator_port_name = session.initiator_name + ",i,0x23d000000001";
  session.target_name = "iqn.2026-12.local.lumivane:target";
  EXPECT_EQ(device_->RegisterSession(session), 0u);
  // The task is given the address of `session`, which therefore has to outlive the command. Byte 4
  // of the CDB is the allocation length, 96, the same as the buffer size.
  EngineTask inquiry({0x12, 0, 0, 0, 96, 0}, iscsi::DataDirection::kRead, std::vector<uint8_t>(96),
                     &session);
  Issue(inquiry);
  EXPECT_EQ(inquiry.status, ssc::kScsiGood);
  // Bytes 8 to 15 of standard INQUIRY data hold the vendor identification, padded to 8 characters.
  EXPECT_EQ(std::string(inquiry.buffer_.begin() + 8, inquiry.buffer_.begin() + 16), "LUMIVANE");
  device_->UnregisterSession(session);
}

// A TEST UNIT READY as a plug-in builds one of its own, completing onto `done`.
struct PluginCommand {
  uint8_t sense[18] = {};
  ssc::LUMIVANE_SCSI_COMMAND record{};
  // Manual reset keeps the event set once the command completes, so Wait returns even when the
  // completion came first.
  os::Event done{os::EventReset::kManual, false};

  PluginCommand() {
    record.m_Length = ssc::kScsiCommandLength;
    // No CDB byte is set: the record starts zeroed, and operation code 0x00 is TEST UNIT READY
    // with a 6-byte CDB.
    record.CdbLength = 6;
    record.m_SenseInfoBuffer = sense;
    record.m_SenseInfoBufferLength = sizeof sense;
    record.m_CompletionRoutine = &Completed;
    // The record now holds pointers to this object, so it must neither move nor be destroyed
    // before Wait has returned.
    record.m_CompletionContext = this;
  }
  static void Completed(void* self) { static_cast<PluginCommand*>(self)->done.Set(); }
  void Wait() { os::WaitForOne(done, os::kInfinite); }
};

// The service callback as a plug-in calls it.
uint32_t Call(DeviceHost& host, uint32_t code, const void* in, uint32_t in_length, void* out,
              uint32_t out_length, uint32_t* returned = nullptr) {
  return DeviceHost::Callback(&host, code, in, in_length, out, out_length, returned);
}

TEST_F(CommandPathTest, StorageInterfaceByNameDrivesTheDevice) {
  const std::string name = "disk1";
  ssc::StorageDeviceInterface* interface = nullptr;
  uint32_t returned = 0;
  ASSERT_EQ(Call(*host_, ssc::LV_CALLBACK_GET_STORAGE_INTERFACE, name.data(), uint32_t(name.size()),
                 &interface, sizeof interface, &returned),
            0u);
  // The output is a single pointer, 8 bytes on a 64-bit platform.
  EXPECT_EQ(returned, 8u);
  ASSERT_NE(interface, nullptr);
  EXPECT_EQ(interface->Size, ssc::kStorageInterfaceSize);

  // A TEST UNIT READY through the interface's entry points, as a plug-in would send it.
  PluginCommand command;
  // Commands sent through the interface run under its own internal session, as no initiator has
  // logged in for them.
  command.record.m_SessionInfo = interface->m_pInternalSession;
  ASSERT_EQ(interface->m_funcSscPort_Dispatch(interface->m_hDevice, &command.record,
                                              &PluginCommand::Completed, &command),
            ssc::kStatusSuccess);
  command.Wait();
  EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiGood);

  const std::string missing = "nodisk";
  EXPECT_EQ(Call(*host_, ssc::LV_CALLBACK_GET_STORAGE_INTERFACE, missing.data(),
                 uint32_t(missing.size()), &interface, sizeof interface),
            ssc::kCallbackNotFound);
  // The failed lookup above was given the same variable, so this release relies on it having left
  // the pointer unchanged.
  ssc::ReleaseStorageInterfaceRequest release{interface, 0};
  EXPECT_EQ(Call(*host_, ssc::LV_CALLBACK_RELEASE_STORAGE_INTERFACE, &release, 8, nullptr, 0), 0u);
  EXPECT_EQ(Call(*host_, ssc::LV_CALLBACK_RELEASE_STORAGE_INTERFACE, &release, 8, nullptr, 0),
            ssc::kCallbackNotFound)
      << "an interface is taken back once";
}

TEST_F(CommandPathTest, LunObjectFoundByItsDesignator) {
  const auto designators = device_->Designators();
  ASSERT_FALSE(designators.empty());
  const std::vector<uint8_t>& naa = designators[0];

  ssc::LunObjectByVpdIdRequest open{device_->handle(), naa.data()};
  void* lun = nullptr;
  ASSERT_EQ(Call(*host_, ssc::LV_GET_DEVICE_LUN_OBJ_BY_VPD_ID, &open, sizeof open, &lun, sizeof lun), 0u);
  ASSERT_NE(lun, nullptr);

  std::vector<uint8_t> other = naa;
  // Inverting the last byte yields a designator that surely differs but keeps its length and
  // leading bytes, so the lookup has to compare the identifier to its end.
  other.back() ^= 0xFF;
  ssc::LunObjectByVpdIdRequest wrong{device_->handle(), other.data()};
  void* none = nullptr;
  EXPECT_EQ(Call(*host_, ssc::LV_GET_DEVICE_LUN_OBJ_BY_VPD_ID, &wrong, sizeof wrong, &none, sizeof none),
            ssc::kCallbackNotFound);

  PluginCommand command;
  ssc::LunExecRequest exec{lun, &command.record};
  uint32_t started = 0;
  ASSERT_EQ(Call(*host_, ssc::LV_DEVICE_LUN_EXEC_SCSI_CMD, &exec, sizeof exec, &started, sizeof started), 0u);
  // This reports only that the command was taken; its result arrives through the completion
  // routine, hence the wait before the status is read.
  EXPECT_EQ(started, 1u);
  command.Wait();
  EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiGood);
  // The LUN object is closed only after its command has completed. The request is the address of
  // the handle, not the handle itself, and a second close no longer finds it.
  EXPECT_EQ(Call(*host_, ssc::LV_DEVICE_LUN_CLOSE_CMD, &lun, sizeof lun, nullptr, 0), 0u);
  EXPECT_EQ(Call(*host_, ssc::LV_DEVICE_LUN_CLOSE_CMD, &lun, sizeof lun, nullptr, 0), ssc::kCallbackNotFound);
}

TEST_F(CommandPathTest, ServiceFactsAndUnknownCodes) {
  // The state starts at 99 and the options below at 9, so the expected values can only come from
  // the host's answer.
  ssc::ServerStateReply state{99, sizeof(ssc::ServerStateReply)};
  host_->SetState(ssc::kServerRunning);
  ASSERT_EQ(Call(*host_, ssc::LV_GET_SERVER_STATE, nullptr, 0, &state, sizeof state), 0u);
  EXPECT_EQ(state.State, ssc::kServerRunning);
  EXPECT_EQ(state.Size, sizeof state) << "the caller's size word stays";

  ssc::ServerSetupOptionsReply options{sizeof options, 9, 9, 9};
  ASSERT_EQ(Call(*host_, ssc::LV_GET_SERVER_SETUP_OPTIONS, nullptr, 0, &options, sizeof options), 0u);
  EXPECT_EQ(options.ScsiCommandSendTimeoutSeconds, 15u);
  // The service's command line may set another (--scsi-send-timeout).
  host_->SetScsiCommandSendTimeout(4);
  ASSERT_EQ(Call(*host_, ssc::LV_GET_SERVER_SETUP_OPTIONS, nullptr, 0, &options, sizeof options), 0u);
  EXPECT_EQ(options.ScsiCommandSendTimeoutSeconds, 4u);

  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(Call(*host_, ssc::LV_GET_COPY_MANAGER, nullptr, 0, &first, sizeof first), 0u);
  ASSERT_EQ(Call(*host_, ssc::LV_GET_COPY_MANAGER, nullptr, 0, &second, sizeof second), 0u);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second) << "one copy manager per service";

  void* handle = device_->handle();
  ssc::CoreDeviceInfoReply core{};
  ASSERT_EQ(Call(*host_, ssc::LV_CALLBACK_GET_CORE_DEVICE_INFO, &handle, sizeof handle, &core, sizeof core), 0u);
  EXPECT_EQ(core.bIsActive, 1u);
  EXPECT_EQ(core.bIsAttached, 0u) << "no target holds it";

  uint32_t out = 0;
  EXPECT_EQ(Call(*host_, 999, nullptr, 0, &out, sizeof out), ssc::kCallbackUnknownCode);
  // The buffer of 4 bytes is smaller than the options reply, so the call must refuse instead of
  // writing past it.
  EXPECT_EQ(Call(*host_, ssc::LV_GET_SERVER_SETUP_OPTIONS, nullptr, 0, &out, sizeof out),
            ssc::kCallbackOutputTooSmall);
  // An unknown code is also logged with its number, which shows what a plug-in asked for.
  EXPECT_NE(LogText().find("callback code 999"), std::string::npos);
}

}  // namespace
}  // namespace storage_service
