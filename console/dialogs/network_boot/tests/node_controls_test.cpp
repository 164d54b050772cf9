// The property controls each kind of node makes on a page under the offscreen platform, for
// commands on a document the service answers, and their exchange with the node's attributes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/dialogs/network_boot/attribute_binders.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/message_font.h"
#include "console/dialogs/network_boot/node_kinds.h"
#include "console/dialogs/network_boot/tests/network_boot_node.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/window/messages.h"

namespace {

using namespace node_control;

// The lab's subnet gets a distribution range, the office's a range without permission.
using namespace boot_addresses;

// The page starts with the boot check box alone. The property rows are added by CreateNodeControl,
// and the check box has to exist so that a range can disable it.
ui::DialogTemplate PageTemplate() {
  ui::DialogTemplate page;
  page.caption = "page";
  page.width = 200;
  page.height = 120;
  page.controls = {{"checkbox", kEnableBootCheck, "Enable iSCSI Boot", {7, 90, 120, 10}, ui::cs::kTabStop}};
  return page;
}

// Loads a document with both kinds of range and a reservation, and opens a page for the controls.
// A test makes the rows of one kind with CreateRows, then moves values between them and the
// command's element with ExchangeNodeProperties.
class NetworkBootConfigNodeControls : public NetworkBootNodeTest {
 protected:
  void SetUp() override {
    NetworkBootNodeTest::SetUp();
    ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "lab"}, {"gateway", std::to_string(kLabGateway)}, {"netmask", "4294967040"}}));
    ASSERT_TRUE(Send("CreateSubnetwork", {{"gateway", std::to_string(kOfficeGateway)}, {"netmask", "4278190080"}}));
    // Only the permission matters to these tests: 0 here, and none in the office's range. The
    // bounds are plain numbers outside both subnets.
    ASSERT_TRUE(Send("CreateIpRange", {{"gateway", std::to_string(kLabGateway)}, {"lower", "1"}, {"upper", "2"}, {"permission", "0"}}));
    ASSERT_TRUE(Send("CreateIpRange", {{"gateway", std::to_string(kOfficeGateway)}, {"lower", "3"}, {"upper", "4"}}));
    ASSERT_TRUE(Send("CreateStaticHost", {{"gateway", std::to_string(kLabGateway)}, {"name", "pc"}, {"ipaddr", std::to_string(kLabHost)},
                                          {"hwaddr", "00:0a:0b:0c:0d:0e"}}));
    ASSERT_EQ(config_.Load(server_), 0u) << config_.GetLastErrorText();
    // Modeless, so the call returns and the test can work with the open page.
    ASSERT_TRUE(page_.CreateModeless());
  }
  void TearDown() override { page_.EndDialog(0); }

  // The three property controls of `kind` for `command`.
  void CreateRows(NodeKind kind, const SharedPtr<CDhcpCommand>& command) {
    CreateNodeControl(kind, &page_, kNameProperty, command, &name_);
    CreateNodeControl(kind, &page_, kFirstProperty, command, &first_);
    CreateNodeControl(kind, &page_, kSecondProperty, command, &second_);
  }

  DhcpConfiguration config_;
  ui::Dialog page_{PageTemplate(), nullptr};
  // Declared after page_, so these references are released before the page is destroyed.
  SharedPtr<ui::Control> name_, first_, second_;
};

TEST_F(NetworkBootConfigNodeControls, NewAndEditedSubnetsAndReservations) {
  // The commands are all built before the loop, so the unsent new subnet and reservation stay in
  // config_ while the edited ones are checked.
  const struct {
    const char* what;
    NodeKind kind;
    SharedPtr<CDhcpCommand> command;
    const char* name;
    bool firstEnabled;
  } cases[] = {
      {"a new subnet", NodeKind::kSubnetwork, config_.CreateSubnetwork(), "New Subnetwork", true},
      {"an edited subnet keeps its gateway", NodeKind::kSubnetwork, config_.EditSubnetwork(kLabGateway), "lab", false},
      {"a new reservation", NodeKind::kStaticHost, config_.CreateStaticHost(kLabGateway), "New IP Reservation", true},
      {"an edited reservation keeps its address", NodeKind::kStaticHost, config_.EditStaticHost(0, kLabHost), "pc",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.command.Get(), nullptr);
    CreateRows(c.kind, c.command);
    ASSERT_NE(name_.Get(), nullptr);
    ASSERT_NE(first_.Get(), nullptr);
    ASSERT_NE(second_.Get(), nullptr);
    // The second member gives the direction: false fills the controls from the element, true
    // writes the controls back into it.
    AttributeExchange load{page_, false};
    xml::XmlElement element = c.command->GetElement();
    ExchangeNodeProperties(c.kind, load, element);
    // A new subnet's element has no name attribute, so the text expected here is a default offered
    // by the controls.
    EXPECT_EQ(name_->GetText(), c.name);
    // The gateway and the reserved address are the keys by which the edit commands find their
    // elements, so they can be entered for a new element but not changed on an existing one.
    EXPECT_EQ(first_->IsEnabled(), c.firstEnabled);
    for (const SharedPtr<ui::Control>& control : {name_, first_, second_}) {
      EXPECT_EQ(control->GetTextFont().family, GetMessageFont().family);
      EXPECT_EQ(control->GetTextFont().pixel_height, GetMessageFont().pixel_height) << "the message font";
    }
    // Lets go of this pass's controls before CreateRows makes the next ones.
    name_ = first_ = second_ = SharedPtr<ui::Control>();
  }
}

TEST_F(NetworkBootConfigNodeControls, ARangeOffersExclusionOnlyBesideADistributionRange) {
  // The lab already has a range with permission 0, so a further one there can only be an
  // exclusion: index 1 is selected and the list is locked. The office's range does not count as a
  // distribution range, so the new one starts as index 0 and the choice stays open.
  const struct {
    std::uint32_t gateway;
    int selected;
    bool enabled;
  } cases[] = {{kLabGateway, 1, false}, {kOfficeGateway, 0, true}};  // a range without permission excludes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gateway);
    SharedPtr<CDhcpCommand> range = config_.CreateIpRange(c.gateway);
    ASSERT_NE(range.Get(), nullptr);
    // The previous pass disabled the check box. Without this line the second pass would find it
    // disabled whatever CreateNodeControl did.
    page_.EnableDlgItem(kEnableBootCheck, true);
    CreateRows(NodeKind::kIpRange, range);
    // No control is wanted back, hence the null result. What matters is the effect on the check
    // box already on the page.
    CreateNodeControl(NodeKind::kIpRange, &page_, kEnableBootCheck, range, nullptr);
    // For a range the name row is a combo box holding the type, which the cast relies on.
    auto* types = static_cast<ui::ComboBox*>(name_.Get());
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->GetCount(), 2);
    EXPECT_EQ(types->GetLBText(0), "Distribution Range");
    EXPECT_EQ(types->GetLBText(1), "Exclusion Range");
    EXPECT_EQ(types->GetCurSel(), c.selected);
    EXPECT_EQ(types->IsEnabled(), c.enabled);
    EXPECT_FALSE(page_.GetDlgItem(kEnableBootCheck)->IsEnabled()) << "a range has no boot switch";

    AttributeExchange save{page_, true};
    xml::XmlElement element = range->GetElement();
    ExchangeNodeProperties(NodeKind::kIpRange, save, element);
    // The list index is stored as the permission, 0 for distribution and 1 for exclusion. The
    // lab's value is written even though its list is disabled.
    EXPECT_EQ(element.GetAttribute("permission", ""), std::to_string(c.selected));
    name_ = first_ = second_ = SharedPtr<ui::Control>();
  }
}

TEST_F(NetworkBootConfigNodeControls, MacAddressesShowUpperCaseFromTheirDefault) {
  SharedPtr<CDhcpCommand> host = config_.CreateStaticHost(kLabGateway);
  CreateRows(NodeKind::kStaticHost, host);
  auto* mac = static_cast<ui::Edit*>(second_.Get());
  ASSERT_NE(mac, nullptr);
  // No exchange has run yet, so the default is already in place when the control is created.
  EXPECT_EQ(mac->GetText(), "00:00:00:00:00:00");
  // With the caret at the start, typing overwrites the zeros: a and b give AB, x is ignored, and c
  // lands behind the colon, so the text begins with AB:C0.
  mac->SetSel(0, 0);
  for (char typed : {'a', 'b', 'x', 'c'}) mac->Send(ui::msg::kChar, static_cast<uintptr_t>(typed));
  EXPECT_EQ(mac->GetText().substr(0, 5), "AB:C0") << "hexadecimal digits only, upper-case";

  SharedPtr<CDhcpCommand> edit = config_.EditStaticHost(0, kLabHost);
  name_ = first_ = second_ = SharedPtr<ui::Control>();
  CreateRows(NodeKind::kStaticHost, edit);
  AttributeExchange load{page_, false};
  xml::XmlElement element = edit->GetElement();
  ExchangeNodeProperties(NodeKind::kStaticHost, load, element);
  // SetUp sent this address in lower case. It is shown in upper case, and the save below writes
  // the upper-case form although nothing was typed.
  EXPECT_EQ(second_->GetText(), "00:0A:0B:0C:0D:0E");
  AttributeExchange save{page_, true};
  ExchangeNodeProperties(NodeKind::kStaticHost, save, element);
  EXPECT_EQ(element.GetAttribute("hwaddr", ""), "00:0A:0B:0C:0D:0E");
}

// A stored address the field cannot show at all (none, letters beyond hexadecimal) leaves it
// without a digit: saved as shown, an edit of the name alone turned the address into ":::::".
TEST_F(NetworkBootConfigNodeControls, AMacAddressTheFieldCannotShowIsKeptWhenNothingIsTyped) {
  SharedPtr<CDhcpCommand> edit = config_.EditStaticHost(0, kLabHost);
  xml::XmlElement element = edit->GetElement();
  // An empty value, letters that are not hexadecimal digits, and separators alone: none of them
  // gives the field a digit to show.
  for (const char* stored : {"", "zz", "::"}) {
    name_ = first_ = second_ = SharedPtr<ui::Control>();
    CreateRows(NodeKind::kStaticHost, edit);
    // Set after the rows are made, so it is the load exchange that brings the stored value to the
    // field.
    element.SetAttribute("hwaddr", stored);
    AttributeExchange load{page_, false};
    ExchangeNodeProperties(NodeKind::kStaticHost, load, element);
    AttributeExchange save{page_, true};
    ExchangeNodeProperties(NodeKind::kStaticHost, save, element);
    EXPECT_EQ(element.GetAttribute("hwaddr", ""), stored) << "shown as '" << second_->GetText() << "'";
  }
  // What is typed over it is saved.
  second_->SetText("0A:0B:0C:0D:0E:0F");
  // The controls of the last pass are still in place and the element still holds "::", so this
  // save shows that a complete typed address replaces a value that was being kept.
  AttributeExchange save{page_, true};
  ExchangeNodeProperties(NodeKind::kStaticHost, save, element);
  EXPECT_EQ(element.GetAttribute("hwaddr", ""), "0A:0B:0C:0D:0E:0F");
}

TEST_F(NetworkBootConfigNodeControls, TheServerAsAWholeIsShownReadOnlyAndWrittenBackUnchanged) {
  SharedPtr<CDhcpCommand> global = config_.SetGlobalPath();
  xml::XmlElement element = global->GetElement();
  // The attributes are set on the command's element because the document made in SetUp has none on
  // its root.
  element.SetAttribute("name", "boot server");
  element.SetAttribute("version", "1.0");
  element.SetAttribute("clients", "12");
  CreateRows(NodeKind::kGlobal, global);
  for (const SharedPtr<ui::Control>& row : {name_, first_, second_}) {
    ASSERT_NE(row.Get(), nullptr);
    EXPECT_FALSE(row->IsEnabled());
  }
  AttributeExchange load{page_, false};
  ExchangeNodeProperties(NodeKind::kGlobal, load, element);
  EXPECT_EQ(first_->GetText(), "1.0");
  AttributeExchange save{page_, true};
  ExchangeNodeProperties(NodeKind::kGlobal, save, element);
  // The comparison is unsorted, so the save may neither add an attribute nor change the order of
  // the three.
  EXPECT_EQ(element.GetAttributes(), (std::vector<std::pair<std::string, std::string>>{
                                         {"name", "boot server"}, {"version", "1.0"}, {"clients", "12"}}));

  // Starts out null and has to stay so: an empty command is accepted quietly and makes nothing.
  SharedPtr<ui::Control> none;
  CreateNodeControl(NodeKind::kSubnetwork, &page_, kNameProperty, {}, &none);
  EXPECT_EQ(none.Get(), nullptr) << "no command, no control";
}

}  // namespace
