// How a node's boot path reads: its own target by alias and name, the name alone, the inherited
// form, or unassigned; and which nodes have a boot path of their own.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/snapin_item.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/network_boot/boot_path_text.h"
#include "console/model/connection.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "foundation/xml/document.h"

namespace {

// Gives the tests a server with two known targets and a configuration naming a target at two
// levels, the global one and one subnet's.
class NetworkBootConfigBootPath : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  void SetUp() override {
    SharedPtr<Connection> connection(new Connection(HostID("127.0.0.1", "3261"), {}, "root", {}, false));
    // The targets are handed over as a response text, so no node has to run. "disk1" has an alias,
    // "bare" has none, and "gone", used below, is in neither entry.
    connection->SetTargets(
        "<response><Target><TargetName>disk1</TargetName><TargetAlias>Data</TargetAlias></Target>"
        "<Target><TargetName>bare</TargetName></Target></response>");
    server_ = SharedPtr<SnapinItem>(new SnapinItem(SnapinItem::kServer, connection, {}, {}));
    document_.Create();
    // The global target is written DISK1 although the server lists disk1. The first subnet
    // overrides it with "gone"; the second has no target and falls back to the global one.
    ASSERT_TRUE(document_.LoadXml(
        R"(<configuration target="DISK1"><subnet gateway="1" target="gone"><pool lower="1" upper="2"/>)"
        R"(<host ipaddr="5"/></subnet><subnet gateway="2"/></configuration>)"));
  }
  xml::XmlElement At(const char* path) const { return document_.GetChild(path); }

  SharedPtr<SnapinItem> server_;
  xml::XmlDocument document_;
};

TEST_F(NetworkBootConfigBootPath, TextsOfOwnInheritedAndMissingPaths) {
  // The last argument of FormatBootPath says whether the path is the node's own. An own target
  // gets its alias in front, which leaves a leading space for "bare", and shows the name alone if
  // the server lacks it. An inherited one gets no alias even when the target is known.
  // BootPathText finds the nearest target first: the pool stops at its subnet's "gone" and never
  // reaches DISK1.
  const struct {
    const char* what;
    std::string text;
    const char* expected;
  } cases[] = {
      {"a known target, its case ignored", FormatBootPath(server_, "DISK1", true), "Data (DISK1)"},
      {"a target without alias", FormatBootPath(server_, "bare", true), " (bare)"},
      {"a target the server lacks", FormatBootPath(server_, "gone", true), "gone"},
      {"inherited", FormatBootPath(server_, "disk1", false), "<Inherited>(disk1)"},
      {"no server", FormatBootPath({}, "disk1", true), "disk1"},
      {"the subnet's own", BootPathText(server_, At("//subnet[@gateway = 1]"), true), "gone"},
      {"a pool inherits its subnet's", BootPathText(server_, At("//pool"), true), "<Inherited>(gone)"},
      {"a subnet inherits the global one", BootPathText(server_, At("//subnet[@gateway = 2]"), true),
       "<Inherited>(DISK1)"},
      {"the global one", BootPathText(server_, At("/configuration"), true), "Data (DISK1)"},
      {"nothing anywhere", BootPathText(server_, xml::XmlElement(), true), "Unassigned"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;

  // Here host, subnet and configuration all lack a target, so the search runs out at the top.
  xml::XmlDocument bare;
  bare.Create();
  ASSERT_TRUE(bare.LoadXml(R"(<configuration><subnet gateway="1"><host ipaddr="5"/></subnet></configuration>)"));
  EXPECT_EQ(BootPathText(server_, bare.GetChild("//host"), true), "Unassigned");
}

TEST_F(NetworkBootConfigBootPath, AnOwnBootPathNeedsAllFiveAttributes) {
  xml::XmlElement host = At("//host");
  EXPECT_FALSE(HasOwnBootPath(host));
  // Four of the five attributes are not enough; adding proto, the last one, turns the answer.
  for (const char* attribute : {"interface", "port", "target", "lun"}) host.SetAttribute(attribute, "1");
  EXPECT_FALSE(HasOwnBootPath(host)) << "without proto";
  host.SetAttribute("proto", "6");
  EXPECT_TRUE(HasOwnBootPath(host));
  // An element that refers to no node has no path of its own and must not fail.
  EXPECT_FALSE(HasOwnBootPath(xml::XmlElement()));
}

}  // namespace
