// The device's requests of the storage service: against the service's real plug-in host on a
// storage node in this process, and against a callback that answers as scripted where the
// service cannot (busy, malformed answers, failures).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/tests/synchronized_routine.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/os/thread.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/node/naming.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace duplane {
namespace {

using testing::PartnerHold;

namespace fs = std::filesystem;

// The callback under test's control: every request is recorded with its input, and `answer`
// decides the result (and may write the output).
struct ScriptedService {
  struct Request {
    uint32_t code;
    std::vector<uint8_t> input;
  };
  std::vector<Request> requests;
  std::vector<std::vector<std::string>> texts;  // of the access requests, at the call
  std::function<uint32_t(uint32_t code, void* output, uint32_t length, uint32_t* returned)>
      answer = [](uint32_t, void*, uint32_t, uint32_t*) { return 0u; };
  // With `hold_routines` a routine the script takes is kept in `held` for the test to run.
  bool hold_routines = false;
  std::vector<ssc::SynchronizeRequest> held;

  static uint32_t Callback(void* context, uint32_t code, const void* input, uint32_t input_length,
                           void* output, uint32_t output_length, uint32_t* returned) {
    auto* self = static_cast<ScriptedService*>(context);
    const auto* bytes = static_cast<const uint8_t*>(input);
    self->requests.push_back({code, std::vector<uint8_t>(bytes, bytes + input_length)});
    // The texts a request points to live only during the call.
    if (code == ssc::LV_ADD_UPDATE_IQN_ACL_RECORD || code == ssc::LV_REMOVE_IQN_FROM_ACL_RECORD) {
      std::vector<std::string> texts;
      const std::vector<size_t> at = code == ssc::LV_ADD_UPDATE_IQN_ACL_RECORD
                                         ? std::vector<size_t>{0, 16, 24, 32}
                                         : std::vector<size_t>{0, 8, 16};
      for (size_t offset : at) {
        const char* text = nullptr;
        if (offset + 8 <= input_length) std::memcpy(&text, bytes + offset, 8);
        texts.push_back(text != nullptr ? text : "(none)");
      }
      self->texts.push_back(texts);
    }
    const uint32_t result = self->answer(code, output, output_length, returned);
    // A routine the script takes runs as the service runs it.
    if (code == ssc::LV_CALLBACK_SYNCHRONIZE && result == 0) {
      if (!self->hold_routines) return testing::StartSynchronizedRoutine(input, input_length);
      ssc::SynchronizeRequest& routine = self->held.emplace_back();
      std::memcpy(&routine, input, std::min<size_t>(input_length, sizeof routine));
    }
    return result;
  }
};

class HookDevice final : public CHADevice {
 public:
  std::string target = "iqn.2026-12.local.lumivane:mirror";
  std::string TargetName() const override { return target; }
  using CHADevice::set_device_handle;
  using CHADevice::WaitForClientDisconnections;
  // Partners held by the test, in the device's list until taken out again.
  void AddPartnerForTest(CHAPartnerNode* partner) { m_PartnerNodes.push_back(partner); }
  void RemovePartnersForTest() { m_PartnerNodes.clear(); }
  // The service's disconnection routine reads the target's name through this class, and the
  // partners the test holds.
  ~HookDevice() override {
    WaitForClientDisconnections();
    RemovePartnersForTest();
  }
  // The INQUIRY answer SscDispatch gives (the device page's bytes), completed at once.
  std::vector<uint8_t> identification_page;
  uint32_t SscDispatch(ssc::LUMIVANE_SCSI_COMMAND* command, ssc::CompletionRoutine routine,
                       void* context) override {
    const size_t n = std::min<size_t>(identification_page.size(), command->m_DataTransferLength);
    std::memcpy(command->m_DataBuffers.Buffers[0].Ptr, identification_page.data(), n);
    command->m_DataTransferLength = static_cast<uint32_t>(n);
    command->m_ScsiStatus = ssc::kScsiGood;
    routine(context);
    return 0;
  }
};

class ScriptedHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CHADevice::initialize_module(&logger, &ScriptedService::Callback, &service,
                                           HA_TRANSPORT_INTERNAL, 0, 0),
              0u);
  }
  void TearDown() override { CHADevice::DeinitializeModule(); }
  size_t Lines(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : logger.lines()) n += line.find(text) != std::string::npos;
    return n;
  }

  testing::CaptureLogger logger;
  testing::ScopedServiceLogger use_logger{&logger};
  ScriptedService service;
};

TEST_F(ScriptedHooks, BusyServiceIsAskedAgainEverySecond) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  int busy = 3;
  os::Semaphore asked(0, 10);
  service.answer = [&](uint32_t code, void*, uint32_t, uint32_t*) -> uint32_t {
    asked.Release(1);
    return code == ssc::LV_CALLBACK_SYNCHRONIZE && busy-- > 0 ? ssc::kCallbackBusy : 0u;
  };
  HookDevice device;
  os::Thread disconnecting;
  ASSERT_EQ(disconnecting.Start([&] {
    device.disconnect_client_connections();
    return 0u;
  }),
            os::kErrorSuccess);
  const uint64_t start = clock.MonotonicMilliseconds();
  for (int i = 0; i < 3; ++i) {
    // Asked, then asleep: only then does the second pass.
    ASSERT_EQ(os::WaitForOne(asked, os::kInfinite), os::kWaitObject0);
    clock.AwaitBlockedWaiters(1);
    clock.Advance(1000);
  }
  ASSERT_EQ(disconnecting.Join(os::kInfinite), os::kWaitObject0);
  device.WaitForClientDisconnections();
  EXPECT_EQ(clock.MonotonicMilliseconds() - start, 3000u);
  EXPECT_EQ(Lines("return ERROR_BUSY (server is busy, will try again later)."), 3u);
  EXPECT_EQ(Lines("Callback LV_CALLBACK_SYNCHRONIZE complete successfully."), 1u);
  // Four asks, then the close request of the routine the service took.
  ASSERT_EQ(service.requests.size(), 5u);
  EXPECT_EQ(service.requests[4].code, ssc::LV_CALLBACK_CLOSE_EXTERNAL_SESSIONS);
  const auto& request = service.requests[3];
  ASSERT_EQ(request.input.size(), 32u);
  uint32_t size = 0, value = 0;
  void* context = nullptr;
  std::memcpy(&size, request.input.data(), 4);
  std::memcpy(&context, request.input.data() + 16, 8);
  std::memcpy(&value, request.input.data() + 24, 4);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(context, &device);
  EXPECT_EQ(value, 1u);
}

// The service runs the disconnection routine with the device on a thread of its own, later:
// the device's end waits until the routine has returned (a device closed meanwhile was freed
// under the routine).
TEST_F(ScriptedHooks, ADeviceGoesOnlyOnceTheDisconnectionRoutineItHandedOverHasRun) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  service.hold_routines = true;
  auto device = std::make_unique<CHADevice>();
  device->disconnect_client_connections();
  ASSERT_EQ(service.held.size(), 1u);
  os::Thread ending;
  ASSERT_EQ(ending.Start([&] {
    device.reset();
    return 0u;
  }),
            os::kErrorSuccess);
  if (!clock.AwaitBlockedWaitersUnless(1, ending)) {
    ADD_FAILURE() << "the device went while the routine it handed over had yet to run";
    return;  // the routine would run on a freed device
  }
  const ssc::SynchronizeRequest routine = service.held[0];
  EXPECT_EQ(routine.Routine(routine.Context), 0u);  // the service runs it now
  ASSERT_EQ(ending.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(service.requests.back().code, ssc::LV_CALLBACK_CLOSE_EXTERNAL_SESSIONS);
}

TEST_F(ScriptedHooks, DisconnectStopsOnCancelFailureAndClosingFlags) {
  HookDevice device;
  service.answer = [](uint32_t, void*, uint32_t, uint32_t*) { return ssc::kCallbackStopping; };
  device.disconnect_client_connections();
  EXPECT_EQ(Lines("return ERROR_CANCELLED (server in stopping state)."), 1u);
  service.answer = [](uint32_t, void*, uint32_t, uint32_t*) { return 31u; };
  device.disconnect_client_connections();
  EXPECT_EQ(Lines("Global callback LV_CALLBACK_SYNCHRONIZE failed, with error code 31!"), 1u);
  EXPECT_EQ(service.requests.size(), 2u);

  for (auto notice : {&CHADevice::PreStopServiceNofify, &CHADevice::PreCloseDeviceNofify,
                      &CHADevice::PreDetachDeviceNofify}) {
    HookDevice closing;
    (closing.*notice)();
    closing.disconnect_client_connections();
  }
  EXPECT_EQ(service.requests.size(), 2u);
  // Each warning's own shutdown of the node asks once, after setting its flag, and is cancelled
  // as the later ask is.
  EXPECT_EQ(Lines("Canceled client sessions disconnection because satisfied prevent deadlock"), 6u);
}

TEST_F(ScriptedHooks, TheCloseRequestNamesTheTargetAndThePartnersOrIsRefused) {
  HookDevice device;
  PartnerHold partner(&device, 1, "iqn.2026-12.local.lumivane:node-a");
  device.AddPartnerForTest(partner);
  EXPECT_EQ(device.DisconnectClientsSessionsCallback(), 0u);
  ASSERT_EQ(service.requests.size(), 1u);
  EXPECT_EQ(service.requests[0].code, ssc::LV_CALLBACK_CLOSE_EXTERNAL_SESSIONS);
  ASSERT_EQ(service.requests[0].input.size(), 272u);
  EXPECT_STREQ(reinterpret_cast<const char*>(service.requests[0].input.data() + 16),
               device.target.c_str());
  EXPECT_EQ(Lines("External initiator sessions for target '" + device.target +
                  "' closed successfully."),
            1u);
  service.answer = [](uint32_t, void*, uint32_t, uint32_t*) { return 31u; };
  EXPECT_EQ(device.DisconnectClientsSessionsCallback(), 31u);
  EXPECT_EQ(Lines("Closing external initiator sessions failed with error code 31!"), 1u);

  // A name that the record cannot hold whole is refused, never cut.
  const std::string target = device.target;
  device.target = "iqn.2026-12.local.lumivane:" + std::string(229, 't');  // 256 with the prefix
  EXPECT_EQ(device.DisconnectClientsSessionsCallback(), 87u);
  device.target.pop_back();
  EXPECT_EQ(device.DisconnectClientsSessionsCallback(), 31u);  // 255 fit
  device.target = target;
  PartnerHold long_named(&device, 2, "iqn.2026-12.local.lumivane:" + std::string(229, 'p'));
  device.AddPartnerForTest(long_named);
  EXPECT_EQ(device.DisconnectClientsSessionsCallback(), 87u);
  EXPECT_EQ(service.requests.size(), 3u);
  device.RemovePartnersForTest();
}

TEST_F(ScriptedHooks, LunRequestsAndTheirRefusals) {
  HookDevice device;
  uint8_t descriptor[32] = {0xE5};
  EXPECT_EQ(device.openDeviceLun(descriptor), nullptr);
  EXPECT_TRUE(service.requests.empty());
  descriptor[0] = 0xE4;
  EXPECT_EQ(device.openDeviceLun(descriptor), nullptr);  // the device has no handle yet
  EXPECT_EQ(Lines("isn't found!"), 1u);
  EXPECT_TRUE(service.requests.empty());

  int handle = 0;
  device.set_device_handle(&handle);
  int lun = 0;
  service.answer = [&](uint32_t code, void* output, uint32_t length, uint32_t*) -> uint32_t {
    if (code == ssc::LV_GET_DEVICE_LUN_OBJ_BY_VPD_ID && length == 8) {
      void* object = &lun;
      std::memcpy(output, &object, 8);
    }
    if (code == ssc::LV_DEVICE_LUN_EXEC_SCSI_CMD && length == 4) {
      const uint32_t started = 1;
      std::memcpy(output, &started, 4);
    }
    return 0;
  };
  EXPECT_EQ(device.openDeviceLun(descriptor), &lun);
  const auto& open = service.requests.back().input;
  ASSERT_EQ(open.size(), 16u);
  void* sent_handle = nullptr;
  const uint8_t* sent_id = nullptr;
  std::memcpy(&sent_handle, open.data(), 8);
  std::memcpy(&sent_id, open.data() + 8, 8);
  EXPECT_EQ(sent_handle, &handle);
  EXPECT_EQ(sent_id, descriptor + 4);

  ssc::LUMIVANE_SCSI_COMMAND command{};
  EXPECT_TRUE(device.execScsiCommandEx(&lun, &command));
  service.answer = [](uint32_t, void*, uint32_t, uint32_t*) { return 1168u; };
  EXPECT_FALSE(device.execScsiCommandEx(&lun, &command));
  EXPECT_EQ(device.openDeviceLun(descriptor), nullptr);
  device.closeDeviceLun(&lun);
  EXPECT_EQ(Lines("Global callback LV_DEVICE_LUN_CLOSE_CMD failed, with error code 1168!"), 1u);
  EXPECT_EQ(device.GetCopyManager(), nullptr);
}

TEST_F(ScriptedHooks, FailedSetupOptionsKeepTheDefaults) {
  service.answer = [](uint32_t, void*, uint32_t, uint32_t*) { return 50u; };
  HookDevice device;
  device.UpdateServerSetupOptions();
  EXPECT_EQ(device.GetIScsiCmdSendTimeout(), 15u);
  EXPECT_EQ(device.GetCmdExecTimeWarningLimit(), 0u);
  EXPECT_EQ(Lines("Callback LV_GET_SERVER_SETUP_OPTIONS failed, error code 0x32."), 1u);

  service.answer = [](uint32_t, void* output, uint32_t length, uint32_t*) -> uint32_t {
    ssc::ServerSetupOptionsReply reply{};
    std::memcpy(&reply, output, sizeof reply);
    if (length != 16 || reply.Size != 16) return 87;
    reply = {16, 7, 30, 60};
    std::memcpy(output, &reply, sizeof reply);
    return 0;
  };
  device.UpdateServerSetupOptions();
  EXPECT_EQ(device.GetCmdExecTimeWarningLimit(), 7u);
  EXPECT_EQ(device.GetAutoSyncPeriodForPerfDeg(), 30u);
  EXPECT_EQ(device.GetIScsiCmdSendTimeout(), 60u);
}

TEST_F(ScriptedHooks, ServerStateAndUpdateServiceRequests) {
  HookDevice device;
  service.answer = [](uint32_t, void* output, uint32_t length, uint32_t*) -> uint32_t {
    uint32_t words[2] = {};
    std::memcpy(words, output, sizeof words);
    if (length != 8 || words[1] != 8) return 87;  // the plug-in says how long its answer is
    words[0] = 2;
    std::memcpy(output, words, sizeof words);
    return 0;
  };
  uint32_t state = 9;
  EXPECT_EQ(device.GetServerState(&state), 0u);
  EXPECT_EQ(state, 2u);
  EXPECT_EQ(service.requests.back().code, ssc::LV_GET_SERVER_STATE);
  service.answer = [](uint32_t, void*, uint32_t, uint32_t*) { return 1223u; };
  state = 9;
  EXPECT_EQ(device.GetServerState(&state), 1223u);
  EXPECT_EQ(state, 9u) << "a failed callback leaves the state";
  EXPECT_EQ(Lines("CHADevice::GetServerState: Callback LV_GET_SERVER_STATE return error code 1223!"),
            1u);

  // The request carries the target name's address and the action; its result comes back.
  for (const auto& [action, shown, answer] :
       {std::tuple{1u, "ENABLE", 0u}, std::tuple{2u, "DISABLE", 50u}}) {
    service.answer = [answer = answer](uint32_t, void*, uint32_t, uint32_t*) { return answer; };
    EXPECT_EQ(device.SendWUSControlRequest(action), answer);
    const ScriptedService::Request& request = service.requests.back();
    EXPECT_EQ(request.code, ssc::LV_WU_SERV_CONTROL);
    ASSERT_EQ(request.input.size(), 16u);
    uint32_t sent_action = 0;
    std::memcpy(&sent_action, request.input.data() + 8, 4);
    EXPECT_EQ(sent_action, action);
  }
  EXPECT_EQ(Lines("CHADevice::SendWUSControlRequest: Callback LV_WU_SERV_CONTROL (ENABLE) complete "
                  "successfully."),
            1u);
  EXPECT_EQ(Lines("CHADevice::SendWUSControlRequest: Global callback LV_WU_SERV_CONTROL (DISABLE) "
                  "failed, with error code 0x32!"),
            1u);
}

TEST_F(ScriptedHooks, StorageInterfaceAnswersAreChecked) {
  ssc::StorageDeviceInterface record{};
  ssc::StorageDeviceInterface* out = nullptr;
  struct Case {
    uint32_t result, returned, size;
    const char* log;
  };
  const Case cases[] = {
      {31, 8, ssc::kStorageInterfaceSize, "error code  0x1f."},
      {0, 4, ssc::kStorageInterfaceSize, "returnedlen 4<>8 storage interface pointer length."},
      {0, 8, 104, "size mismatch (104<>112)"},
  };
  for (const Case& c : cases) {
    record.Size = c.size;
    service.answer = [&](uint32_t, void* output, uint32_t, uint32_t* returned) {
      ssc::StorageDeviceInterface* given = &record;
      std::memcpy(output, &given, 8);
      *returned = c.returned;
      return c.result;
    };
    EXPECT_EQ(CHADevice::get_storage_device_interface_by_name("storage", &out), 87u);
    EXPECT_EQ(Lines(c.log), 1u) << c.log;
  }
  EXPECT_EQ(CHADevice::get_storage_device_interface_by_name("", &out), 87u);
  EXPECT_EQ(out, nullptr);
}

// A device identification page with one designator of `length` bytes of type 3 (NAA), code set
// 1, association 0, after one of type 1.
std::vector<uint8_t> IdentificationPage(uint8_t length) {
  std::vector<uint8_t> page = {0, 0x83, 0, 0};
  const std::vector<uint8_t> vendor = {0x02, 0x01, 0x00, 0x04, 'L', 'V', 'N', 'E'};
  page.insert(page.end(), vendor.begin(), vendor.end());
  page.insert(page.end(), {0x01, 0x13, 0x00, length});  // association 1 (port)
  for (uint8_t i = 0; i < length; ++i) page.push_back(static_cast<uint8_t>(0xA0 + i));
  page[3] = static_cast<uint8_t>(page.size() - 4);
  return page;
}

TEST_F(ScriptedHooks, CopyTargetDescriptorFromTheIdentificationPage) {
  HookDevice device;
  device.identification_page = IdentificationPage(16);
  uint8_t descriptor[32];
  std::memset(descriptor, 0xFF, sizeof descriptor);
  ASSERT_TRUE(device.getDeviceCSCDDescriptor(3, descriptor));
  EXPECT_EQ(descriptor[0], 0xE4);
  EXPECT_EQ(descriptor[1], 0xE0);  // peripheral type 0, the rest kept
  EXPECT_EQ(descriptor[4], 0xF1);
  EXPECT_EQ(descriptor[5], 0xC0 | 0x10 | 0x03);
  EXPECT_EQ(descriptor[7], 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(descriptor[8 + i], 0xA0 + i);
  EXPECT_EQ(descriptor[24], 0xFF);

  device.identification_page = IdentificationPage(24);
  EXPECT_FALSE(device.getDeviceCSCDDescriptor(3, descriptor));
  EXPECT_EQ(Lines("incorrect identifier length (24). It must be 20 or less."), 1u);
  EXPECT_FALSE(device.getDeviceCSCDDescriptor(8, descriptor));  // no such designator
  device.identification_page = {0, 0x83, 0};
  EXPECT_FALSE(device.getDeviceCSCDDescriptor(3, descriptor));
  EXPECT_EQ(Lines("LUN 0 returned error for query ids!"), 1u);
  // A page length that claims more than came back is read no further than the answer.
  device.identification_page = IdentificationPage(16);
  device.identification_page[3] = 0xF0;
  device.identification_page.resize(20);
  EXPECT_FALSE(device.getDeviceCSCDDescriptor(3, descriptor));
}

// The removal runs on a thread of the service, which the service waits for before it lets go of
// the plug-in: one of the plug-in's own ran on in unloaded code once the service had stopped.
TEST_F(ScriptedHooks, TheTargetIsRemovedOnAThreadOfTheServiceWithTheFlagsInTheirOrder) {
  os::Event asked(os::EventReset::kManual, false);
  std::string name;
  service.answer = [&](uint32_t code, void*, uint32_t, uint32_t*) {
    if (code != ssc::LV_REMOVE_TARGET_WITH_DEVICES) return 0u;
    const ScriptedService::Request& request = service.requests.back();
    ssc::RemoveTargetRequest removal{};
    std::memcpy(&removal, request.input.data(), std::min(request.input.size(), sizeof removal));
    name = removal.TargetName;  // it lives only during the call
    asked.Set();
    return 1168u;
  };
  HookDevice device;
  ASSERT_EQ(device.RemoveTargetAndDevices(1, 1, 0, 1), 0u);  // started, not waited for
  ASSERT_EQ(os::WaitForOne(asked, os::kInfinite), os::kWaitObject0);
  ASSERT_GE(service.requests.size(), 2u);
  EXPECT_EQ(service.requests[service.requests.size() - 2].code, ssc::LV_CALLBACK_SYNCHRONIZE);
  const ScriptedService::Request request = service.requests.back();
  ASSERT_EQ(request.input.size(), 32u);
  const std::vector<uint32_t> words = {1, 1, 0, 1};
  EXPECT_EQ(std::vector<uint8_t>(request.input.begin(), request.input.begin() + 8),
            (std::vector<uint8_t>{32, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(0, std::memcmp(request.input.data() + 16, words.data(), 16));
  EXPECT_EQ(name, device.target);
  // The thread's last word is its log line of the service's answer.
  while (Lines("Global callback LV_REMOVE_TARGET_WITH_DEVICES failed, with error code 1168!") == 0) {
    std::this_thread::yield();
  }
}

TEST_F(ScriptedHooks, AccessRequestsCarryTheJoinedNames) {
  HookDevice device;
  PartnerHold a(&device, 1, "iqn.2026-12.local.lumivane:node-a");
  PartnerHold b(&device, 2, "iqn.2026-12.local.lumivane:node-b");
  ASSERT_EQ(device.AddUpdateIqnsAclForPartners({}, {a, b}), 0u);
  const auto& add = service.requests.back();
  EXPECT_EQ(add.code, ssc::LV_ADD_UPDATE_IQN_ACL_RECORD);
  ASSERT_EQ(add.input.size(), 48u);
  uint32_t value = 0;
  std::memcpy(&value, add.input.data() + 40, 4);
  EXPECT_EQ(value, 1u);
  const std::vector<std::string> added = {
      "allow for partner(s) of iqn.2026-12.local.lumivane:mirror",
      "iqn.2026-12.local.lumivane:mirror", "",
      "iqn.2026-12.local.lumivane:node-a|iqn.2026-12.local.lumivane:node-b"};
  EXPECT_EQ(service.texts.back(), added);

  service.answer = [](uint32_t, void*, uint32_t, uint32_t*) { return 1168u; };
  EXPECT_EQ(device.RemoveIqnsForPartnersAcl({b}), 1168u);
  const auto& remove = service.requests.back();
  ASSERT_EQ(remove.input.size(), 32u);
  EXPECT_EQ(service.texts.back()[2], "iqn.2026-12.local.lumivane:node-b");
  std::memcpy(&value, remove.input.data() + 24, 4);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(Lines("LV_REMOVE_IQN_FROM_ACL_RECORD failed, with error code 0x490!"), 1u);
}

// The device over the service's real plug-in host, with a storage node in this process
// answering what the host cannot.
class RealServiceHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duplane-hooks-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    node_ = std::make_unique<storage_service::StorageNode>(
        storage_service::testing::LoopbackNodeSettings(root_.string()));
    std::string error;
    ASSERT_TRUE(node_->Start(&error)) << error;
    log_ = std::make_unique<storage_service::ServiceLog>(3, 0xFFFFFFFFu);
    ASSERT_EQ(log_->OpenFile((root_ / "hooks.log").string()), os::kErrorSuccess);
    host_ = std::make_unique<storage_service::DeviceHost>(*log_, *node_);
    ASSERT_EQ(CHADevice::initialize_module(log_.get(), &storage_service::DeviceHost::Callback,
                                           host_.get(), HA_TRANSPORT_INTERNAL, 0, 0),
              0u);
  }
  void TearDown() override {
    CHADevice::DeinitializeModule();
    host_.reset();
    node_.reset();
    log_.reset();
    fs::remove_all(root_);
  }

  fs::path root_;
  std::unique_ptr<storage_service::StorageNode> node_;
  std::unique_ptr<storage_service::ServiceLog> log_;
  std::unique_ptr<storage_service::DeviceHost> host_;
};

TEST_F(RealServiceHooks, PartnersReachTheTargetsAccessList) {
  HookDevice device;
  device.target = storage_service::TargetNameFor("demo");
  PartnerHold a(&device, 1, "iqn.2026-12.local.lumivane:node-a");
  PartnerHold b(&device, 2, "iqn.2026-12.local.lumivane:node-b");
  ASSERT_EQ(device.AddUpdateIqnsAclForPartners({}, {a, b}), 0u);
  std::string error;
  auto config = storage_service::ServiceConfig::Open(root_.string(), &error);
  ASSERT_TRUE(config) << error;
  const std::string record = PartnerAccessRecordName(device.target);
  auto target = config->Target(device.target);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->access.at(record), (std::set<std::string>{a->Name(), b->Name()}));

  ASSERT_EQ(device.RemoveIqnsForPartnersAcl({a}), 0u);
  config = storage_service::ServiceConfig::Open(root_.string(), &error);
  target = config->Target(device.target);
  EXPECT_EQ(target->access.at(record), (std::set<std::string>{b->Name()}));

  device.target = "iqn.2026-12.local.lumivane:nothing";
  EXPECT_EQ(device.AddUpdateIqnsAclForPartners({a}, {}), 1168u);
}

// The node's own shutdown through the real service: a client's session is closed by the
// service, a partner's stays; with client closing off the client stays connected.
TEST_F(RealServiceHooks, AShutdownClosesTheClientsSessionsButThePartners) {
  using storage_service::testing::LoggedIn;
  using storage_service::testing::Reads;
  HookDevice device;
  device.target = storage_service::TargetNameFor("demo");
  const std::string partner_name = storage_service::TargetNameFor("partner");
  PartnerHold partner(&device, 1, partner_name);
  device.AddPartnerForTest(partner);
  auto partner_session = LoggedIn(node_->iscsi_port(), device.target, partner_name);
  auto client = LoggedIn(node_->iscsi_port(), device.target, storage_service::TargetNameFor("c"));
  ASSERT_TRUE(partner_session && client);

  device.set_is_node_active(true);
  device.ShutdownCurrentNode(false, true, nullptr, false);
  EXPECT_FALSE(device.get_is_node_active());
  EXPECT_TRUE(Reads(client.get())) << "client closing off: the client stays connected";

  device.ShutdownCurrentNode(true, true, nullptr, false);
  // The service ends the session from the routine it runs on its own thread: once that has
  // run, a read that reached the session first may still be answered, but the session goes
  // within a bounded number of round trips.
  device.WaitForClientDisconnections();
  int answered = 0;
  while (answered < 1000 && Reads(client.get())) ++answered;
  EXPECT_LT(answered, 1000) << "the client's session was closed";
  EXPECT_TRUE(Reads(partner_session.get())) << "the partner's session stays";
  client = LoggedIn(node_->iscsi_port(), device.target, storage_service::TargetNameFor("c"));
  EXPECT_TRUE(client) << "the client may log in again";
  device.RemovePartnersForTest();
}

TEST_F(RealServiceHooks, SetupOptionsAndCopyManagerFromTheHost) {
  HookDevice device;
  uint32_t state = 9;
  host_->SetState(2);
  EXPECT_EQ(device.GetServerState(&state), 0u);
  EXPECT_EQ(state, 2u) << "the host's own state";
  // This system has no update service to switch.
  EXPECT_EQ(device.SendWUSControlRequest(2), 50u);
  device.UpdateServerSetupOptions();
  EXPECT_EQ(device.GetIScsiCmdSendTimeout(), 15u);
  EXPECT_EQ(device.GetCmdExecTimeWarningLimit(), 0u);
  void* first = device.GetCopyManager();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(device.GetCopyManager(), first);  // one manager for the service's life
}

}  // namespace
}  // namespace duplane
