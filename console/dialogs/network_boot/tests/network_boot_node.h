#pragma once

// The suite base of the network-boot tests against a whole storage node on loopback in the
// test's process: the console's set-up once per suite, and per test the node logged in as root
// and known to the console as a connected server, its tree item, and a script for the error
// boxes. The service's own document is read with the facade, apart from the console's. Header-only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/model/testing/connected_node.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/xml/node_list.h"
#include "platform/ui/testing/modal_script.h"

// Addresses of the tests' documents, host order.
namespace boot_addresses {
inline constexpr std::uint32_t kLabGateway = 3232235777u;     // 192.168.1.1, netmask 255.255.255.0
inline constexpr std::uint32_t kLabNetwork = 3232235776u;     // 192.168.1.0
inline constexpr std::uint32_t kLabHost = 3232235786u;        // 192.168.1.10
inline constexpr std::uint32_t kOfficeGateway = 167772161u;   // 10.0.0.1, netmask 255.0.0.0
}  // namespace boot_addresses

class NetworkBootNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override { ASSERT_TRUE(StartNode()); }

  ::testing::AssertionResult StartNode() {
    const ::testing::AssertionResult started = node_.Start();
    if (started) server_ = SharedPtr<SnapinItem>(new SnapinItem(SnapinItem::kServer, node_.Server(), {}, {}));
    return started;
  }

  // An element and its descendants in a form that ignores the order of attributes, which XML
  // does not give a meaning.
  static std::string Canonical(const xml::XmlElement& element) {
    if (!element.IsValid()) return "(none)";
    std::vector<std::pair<std::string, std::string>> attributes = element.GetAttributes();
    std::sort(attributes.begin(), attributes.end());
    std::string text = "<" + element.GetName();
    for (const auto& [name, value] : attributes) text += " " + name + "='" + value + "'";
    text += ">";
    const xml::XmlNodeList children = element.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i) {
      if (children.GetItem(i).IsValid()) text += Canonical(children.GetItem(i));
    }
    return text + "</" + element.GetName() + ">";
  }
  // Sends one network-boot command as its XML, apart from the console's document; whether the
  // service took it.
  bool Send(const char* command, const std::vector<std::pair<std::string, std::string>>& params) const {
    LVCommandBuilder builder(command);
    for (const auto& [name, value] : params) builder.AddParam(name, value);
    CLVResponse reply;
    return LumivaneFacade::SendCommand(node_.host(), &reply, builder.GetXml()) == 0 && reply.IsOK();
  }
  // The service's document as it answers it now.
  std::string ServiceDocument() const {
    CLVResponse reply;
    if (LumivaneFacade::GetDHCPConfig(node_.host(), &reply, 0) != 0 || !reply.IsOK()) return "(no answer)";
    return Canonical(reply.GetElement("configuration"));
  }

  console_testing::ConnectedNode node_;
  SharedPtr<SnapinItem> server_;
  ui::testing::ModalScript script_;
};
