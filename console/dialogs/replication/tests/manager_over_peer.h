// The replication manager's tests against the storage service's handlers behind the scripted
// control-protocol peer, for what no node gives (a reply that lacks an element, one that changes
// between polls, refusals): the console logged in to the peer and running its controller, the
// peer listing the devices a test gives and answering the device information and the partners'
// control addresses as the test scripts them, and the console log read back. Header only.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/tests/device_info_xml.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "control_client/facade/facade.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/temporary_folder.h"

namespace manager_testing {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

inline constexpr char kDeviceId[] = "ha1";
inline constexpr char kDeviceName[] = "mirror1";
inline constexpr char kLocalTarget[] = "iqn.2026-12.local.lumivane:mirror1";
inline std::string DeviceInfoLine() { return std::string("control ") + kDeviceId + " -GetDeviceInfoInXML:\"\""; }
inline std::string InterfacesLine() {
  return std::string("control ") + kDeviceId + " -GetOwnAndPartnersControlInterfaces:\"\"";
}

// The types of the devices the peer lists: the mirror plug-in's, a RAM disk's and an image
// file's, of modules the default product admits.
inline void RegisterDeviceTypes() {
  static const bool registered = [] {
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11121);
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("ramdisk", 0, "RamDrive", "RamDrive", {}, "RAM disk", false)), 11111);
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "Vorlanset", {}, "Image", false)), 11115);
    return true;
  }();
  (void)registered;
}

class ManagerOverPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
    RegisterDeviceTypes();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    ASSERT_TRUE(service_.LogIn(host_, connection_));
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    SetFrontController(&controller_);
    ListDevices({{{"DeviceName", kDeviceName}, {"DeviceId", kDeviceId}, {"DeviceType", "Duplane"},
                  {"TargetName", kLocalTarget}}});
    device_.SetParameter("DeviceName", kDeviceName);
  }
  void TearDown() override {
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }

  test_support::ScriptedControlPeer& peer() { return *service_.peer; }
  // The devices the server lists, each as its fields.
  void ListDevices(const std::vector<std::vector<std::pair<std::string, std::string>>>& devices) {
    ControlReply reply = ControlReply::Ok();
    for (const auto& fields : devices) {
      for (const auto& [name, value] : fields) reply.Field(name, value);
    }
    peer().Reply(Match::kPrefix, "list -what:\"devices\"", reply);
  }
  void AnswerDeviceInfo(const std::string& xml) {
    ControlReply reply;
    reply.xmlBody = xml;
    peer().Reply(Match::kExact, DeviceInfoLine(), reply);
  }
  void AnswerInterfaces(const ControlReply& reply) { peer().Reply(Match::kExact, InterfacesLine(), reply); }
  size_t Sent(const std::string& prefix) const { return service_.peer->CountLines(prefix); }

  // Starts writing the console log to a file of the test's own; Log() reads it.
  void CaptureLog() {
    GetLogManager().Open("console.log", logs_.path() + "/", false);
    GetLogManager().SetTraceEnabled(true);
  }
  std::string Log() {
    GetLogManager().SetTraceEnabled(false);
    GetLogManager().Stop();
    std::ifstream file(logs_.Path("console.log"));
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  Device device_;
  ui::testing::ModalScript script_;
  test_support::TemporaryFolder logs_{"replication-manager-log"};
};

}  // namespace manager_testing
