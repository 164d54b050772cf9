// The queries of a loaded DHCP configuration and the failures of the command builders, on a
// document the service answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "console/dialogs/network_boot/tests/network_boot_node.h"
#include "platform/os/error.h"

namespace {

using namespace boot_addresses;
// Two subnets without a usable mask, one lacking the attribute and one with the value 0. The
// builders have to treat them alike.
constexpr std::uint32_t kNoMaskGateway = 2886729729u;    // 172.16.0.1, no netmask
constexpr std::uint32_t kZeroMaskGateway = 2886795265u;  // 172.17.0.1, netmask 0

// Fills the service's document with four subnets, two ranges and three hosts, then loads it into
// config_. The counts expected by the tests rest on exactly this content, so an addition here
// changes them.
class NetworkBootConfigQueries : public NetworkBootNodeTest {
 protected:
  void SetUp() override {
    NetworkBootNodeTest::SetUp();
    // A null netmask leaves the parameter out altogether, which is a different document from one
    // with netmask 0.
    const auto subnet = [&](std::uint32_t gateway, const char* netmask) {
      std::vector<std::pair<std::string, std::string>> params = {{"gateway", std::to_string(gateway)}};
      if (netmask != nullptr) params.emplace_back("netmask", netmask);
      return Send("CreateSubnetwork", params);
    };
    // Puts the parent's gateway in front of the child's own parameters. The list is taken by value
    // because it is extended here.
    const auto child = [&](const char* command, std::uint32_t gateway,
                           std::vector<std::pair<std::string, std::string>> params) {
      params.insert(params.begin(), {"gateway", std::to_string(gateway)});
      return Send(command, params);
    };
    ASSERT_TRUE(subnet(kLabGateway, "4294967040"));
    ASSERT_TRUE(subnet(kOfficeGateway, "4278190080"));
    ASSERT_TRUE(subnet(kNoMaskGateway, nullptr));
    ASSERT_TRUE(subnet(kZeroMaskGateway, "0"));
    ASSERT_TRUE(child("CreateIpRange", kLabGateway, {{"name", "lab"}, {"lower", "3232235786"}, {"upper", "3232235876"},
                                              {"permission", "0"}}));
    // Has no name on purpose: a later case shows that an empty name does not find it.
    ASSERT_TRUE(child("CreateIpRange", kOfficeGateway, {{"lower", "167772170"}, {"upper", "167772180"}}));
    ASSERT_TRUE(child("CreateStaticHost", kLabGateway, {{"ipaddr", "3232235786"}}));   // 192.168.1.10
    ASSERT_TRUE(child("CreateStaticHost", kLabGateway, {{"ipaddr", "3232235796"}}));   // 192.168.1.20
    ASSERT_TRUE(child("CreateStaticHost", kOfficeGateway, {{"ipaddr", "167772167"}})); // 10.0.0.7
    // Load comes last because it is what brings the service's finished document into config_.
    ASSERT_EQ(config_.Load(server_), 0u) << config_.GetLastErrorText();
  }

  DhcpConfiguration config_;
};

TEST_F(NetworkBootConfigQueries, NoAddressSelectsEverythingAndBoundsIgnoreTheGateway) {
  const struct {
    const char* what;
    xml::XmlNodeList found;
    int count;
  } cases[] = {
      {"every subnet", config_.GetSubnets(), 4},
      {"pools of gateway 0", config_.GetPools(0), 2},
      {"pools of gateway 0xFFFFFFFF", config_.GetPools(0xFFFFFFFFu), 2},
      {"pools of one subnet", config_.GetPools(kOfficeGateway), 1},
      {"pools of a subnet without any", config_.GetPools(kNoMaskGateway), 0},
      {"hosts with no arguments", config_.GetHosts(0, 0, 0), 3},
      {"hosts with all ones", config_.GetHosts(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 3},
      {"hosts of one subnet", config_.GetHosts(kLabGateway, 0, 0), 2},
      {"hosts of one subnet, one bound only", config_.GetHosts(kLabGateway, 3232235786u, 0), 2},
      {"both bounds, inclusive, whatever the gateway", config_.GetHosts(kOfficeGateway, 3232235786u, 3232235796u), 2},
      {"both bounds on one address", config_.GetHosts(0, 167772167u, 167772167u), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.found.GetCount(), c.count) << c.what;
  // Repeats the empty query so that the thread's error read next belongs to it and not to the last
  // entry of the table.
  EXPECT_EQ(config_.GetPools(kNoMaskGateway).GetCount(), 0);
  EXPECT_EQ(os::ThreadError(), 0u) << "an empty list is a success";
}

TEST_F(NetworkBootConfigQueries, LookupsAndTheirErrors) {
  // Shaped to close a quoted XPath predicate and add //host to the query. It contains both kinds
  // of quote, so neither can simply enclose it; taken as plain text it matches no name.
  const std::string quoted = "lab\"] | //host | x[\"'";
  const struct {
    const char* what;
    // The lookups are stored as functions and run in the loop, because each one's thread error has
    // to be read before the next call replaces it.
    std::function<xml::XmlElement()> lookup;
    os::ErrorCode error;
  } cases[] = {
      {"a subnet", [&] { return config_.FindSubnet(kOfficeGateway); }, 0},
      {"no gateway", [&] { return config_.FindSubnet(0); }, os::kErrorInvalidParameter},
      {"all ones", [&] { return config_.FindSubnet(0xFFFFFFFFu); }, os::kErrorInvalidParameter},
      {"an unknown gateway", [&] { return config_.FindSubnet(1); }, os::kErrorUnidentifiedError},
      {"a pool by name and bounds", [&] { return config_.FindPool("lab", 3232235786u, 3232235876u); }, 0},
      {"other bounds", [&] { return config_.FindPool("lab", 3232235786u, 3232235877u); }, os::kErrorUnidentifiedError},
      {"a name with quotes and a path neither breaks nor widens it",
       [&] { return config_.FindPool(quoted, 3232235786u, 3232235876u); }, os::kErrorUnidentifiedError},
      {"a host", [&] { return config_.FindHost(167772167u); }, 0},
      {"no host", [&] { return config_.FindHost(167772168u); }, os::kErrorUnidentifiedError},
  };
  for (const auto& c : cases) {
    const xml::XmlElement found = c.lookup();
    // Successful lookups follow failed ones in the table, so a success must also set the error
    // back to 0.
    EXPECT_EQ(os::ThreadError(), c.error) << c.what;
    EXPECT_EQ(found.IsValid(), c.error == 0) << c.what;
  }
}

TEST_F(NetworkBootConfigQueries, NewElementsAndTheBuildersFailures) {
  // Without a mask there is no network address to propose, and the new host then gets no default
  // hardware address either.
  SharedPtr<CDhcpCommand> onNoMask = config_.CreateStaticHost(kNoMaskGateway);
  ASSERT_NE(onNoMask.Get(), nullptr);
  EXPECT_TRUE(onNoMask->GetElement().GetAttributes().empty()) << "a subnet without netmask gives an empty host";
  SharedPtr<CDhcpCommand> onZeroMask = config_.CreateStaticHost(kZeroMaskGateway);
  ASSERT_NE(onZeroMask.Get(), nullptr);
  EXPECT_TRUE(onZeroMask->GetElement().GetAttributes().empty()) << "a netmask of 0 counts as missing";
  SharedPtr<CDhcpCommand> range = config_.CreateIpRange(kNoMaskGateway);
  ASSERT_NE(range.Get(), nullptr);
  EXPECT_TRUE(range->GetElement().GetAttributes().empty());
  // Both commands stay alive in the array, since destroying an unsent Create would take its subnet
  // back. The four loaded subnets and these two make 6.
  SharedPtr<CDhcpCommand> twice[] = {config_.CreateSubnetwork(), config_.CreateSubnetwork()};
  EXPECT_EQ(config_.GetSubnets().GetCount(), 6) << "nothing checks for twins before sending";

  // The builders run while the table is filled, and each has to return a null command. The bounds
  // given with the empty name are those of the office's unnamed range, so a missing name is not
  // treated as an empty one.
  const struct {
    const char* what;
    SharedPtr<CDhcpCommand> command;
    os::ErrorCode error;
  } failures[] = {
      {"EditSubnetwork without gateway", config_.EditSubnetwork(0), os::kErrorInvalidParameter},
      {"CreateIpRange on all ones", config_.CreateIpRange(0xFFFFFFFFu), os::kErrorInvalidParameter},
      {"CreateStaticHost on an unknown subnet", config_.CreateStaticHost(1), os::kErrorUnidentifiedError},
      {"RemoveIpRange of a pool without a name", config_.RemoveIpRange(kLabGateway, "", 167772170u, 167772180u),
       os::kErrorUnidentifiedError},
      {"RemoveStaticHost of no host", config_.RemoveStaticHost(0, 1), os::kErrorUnidentifiedError},
  };
  for (const auto& f : failures) EXPECT_EQ(f.command.Get(), nullptr) << f.what;
  // Called again outside the table so that the error read next is this call's own.
  config_.RemoveSubnetwork(0);
  EXPECT_EQ(os::ThreadError(), os::kErrorInvalidParameter);
  config_.EditStaticHost(0, 1);
  EXPECT_EQ(os::ThreadError(), os::kErrorUnidentifiedError);

  // No subnet has the gateway 12345, yet the command is built, because name and bounds are enough
  // to find the range.
  SharedPtr<CDhcpCommand> anyGateway = config_.RemoveIpRange(12345u, "lab", 3232235786u, 3232235876u);
  ASSERT_NE(anyGateway.Get(), nullptr) << "a range is found in any subnet";
  EXPECT_EQ(anyGateway->GetParams().at("gateway"), "12345") << "the gateway goes unchanged";

  // Never loaded, so there is no document to build on or to search, and both calls report an
  // invalid state.
  DhcpConfiguration unloaded;
  EXPECT_EQ(unloaded.SetGlobalPath().Get(), nullptr);
  EXPECT_EQ(os::ThreadError(), os::kErrorInvalidState);
  unloaded.GetHosts(0, 0, 0);
  EXPECT_EQ(os::ThreadError(), os::kErrorInvalidState) << "no list without a document";
}

}  // namespace
