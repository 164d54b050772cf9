#pragma once

// The node of the network-boot page tests as the console knows a server with something to boot
// from: two targets with a device each and one without, made on the node and read into the
// server's record, and the server's interfaces as the node lists them (its loopback address
// only) with two further addresses that a server with network cards would list. Header-only.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/network_boot/tests/network_boot_node.h"
#include "console/model/connection.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/testing/image_file_device.h"
#include "foundation/network/response_text.h"

namespace boot_targets {
inline constexpr char kFirstTarget[] = "iqn.2026-12.local.lumivane:boot-first";
inline constexpr char kFirstAlias[] = "First";
inline constexpr char kFirstDevice[] = "firstdisk";
inline constexpr char kSecondTarget[] = "iqn.2026-12.local.lumivane:boot-second";
inline constexpr char kSecondAlias[] = "Second";
inline constexpr char kSecondDevice[] = "seconddisk";
inline constexpr char kEmptyAlias[] = "Empty";
// 192.0.2.10 and 192.0.2.20, host order.
inline constexpr std::uint32_t kCardAddress = 3221225994u;
inline constexpr std::uint32_t kOtherCardAddress = 3221226004u;
}  // namespace boot_targets

class NetworkBootTargetsTest : public NetworkBootNodeTest {
 protected:
  void SetUp() override {
    NetworkBootNodeTest::SetUp();
    AddImageFileDeviceType();
    using namespace boot_targets;
    ASSERT_TRUE(console_testing::AddImageFileDevice(node_.host(), kFirstDevice, "C:\\first.img", 4));
    ASSERT_TRUE(console_testing::AddImageFileDevice(node_.host(), kSecondDevice, "C:\\second.img", 4));
    ASSERT_TRUE(AddTarget(kFirstTarget, kFirstAlias, kFirstDevice));
    ASSERT_TRUE(AddTarget(kSecondTarget, kSecondAlias, kSecondDevice));
    ASSERT_TRUE(AddTarget("iqn.2026-12.local.lumivane:boot-empty", kEmptyAlias, ""));
    ReadServer();
  }
  ::testing::AssertionResult AddTarget(const char* name, const char* alias, const char* device) {
    LVCommandBuilder target("addTarget");
    target.AddParam("TargetName", name);
    target.AddParam("TargetAlias", alias);
    target.AddParam("clustered", "no");
    if (*device != '\0') target.AddParam("Devices", device);
    return console_testing::SendAccepted(node_.host(), target);
  }
  // The server's targets, devices and interfaces as the console's refresh reads them.
  void ReadServer() {
    const SharedPtr<Connection> server = node_.Server();
    CLVResponse targets, devices, interfaces, port;
    ASSERT_EQ(LumivaneFacade::GetListTargets(node_.host(), &targets, 0), 0);
    ASSERT_EQ(LumivaneFacade::GetListDevice(node_.host(), &devices, false, 0), 0);
    ASSERT_EQ(LumivaneFacade::GetNetworkInterfaces(node_.host(), &interfaces, 0), 0);
    ASSERT_EQ(LumivaneFacade::GetDefaultListenPort(node_.host(), &port), 0);
    server->SetTargets(targets.GetXmlText());
    server->SetDevices(devices.GetXmlText());
    const std::string listed = GetResponseChildText(interfaces.GetXmlText(), "Value");
    ASSERT_EQ(listed, "127.0.0.1") << "the node serves its loopback address";
    server->GetNetworkInterfaces()->SetInterfaces("<response><Value>" + listed +
                                                  ",192.0.2.10,192.0.2.20</Value></response>");
    server->GetNetworkInterfaces()->SetDefaultListenPort(port.GetXmlText());
    serverPort_ = server->GetNetworkInterfaces()->GetDefaultListenPort().GetValueText();
  }

  std::string serverPort_;
};
