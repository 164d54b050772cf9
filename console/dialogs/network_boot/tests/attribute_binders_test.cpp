// The attribute binders and the node kinds' property controls in a real dialog under the
// offscreen platform: what loading shows and saving writes, and the controls each kind makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/network_boot/attribute_binders.h"
#include "console/dialogs/network_boot/node_kinds.h"
#include "foundation/xml/document.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr int kCombo = 3001;
constexpr int kEdit = 3002;
constexpr int kAddress = 3003;
constexpr int kList = 3004;

ui::DialogTemplate BinderDialog() {
  ui::DialogTemplate dialog;
  dialog.caption = "binders";
  dialog.width = 200;
  dialog.height = 120;
  // kCombo has no kDropDownList style and so takes typed text, as an address with a port needs;
  // kList only offers its items.
  dialog.controls = {{"combobox", kCombo, "", {7, 7, 120, 60}, ui::cs::kTabStop},
                     {"edit", kEdit, "", {7, 27, 120, 14}, ui::cs::kTabStop},
                     {"ipaddress", kAddress, "", {7, 47, 120, 14}, ui::cs::kTabStop},
                     {"combobox", kList, "", {7, 67, 120, 60}, ui::cs::kTabStop | ui::cs::kDropDownList}};
  return dialog;
}

// Each test gets live controls in a modeless dialog and a document whose root, element_, starts
// without attributes, so a missing attribute can be tested before one is set.
class NetworkBootConfigBinders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  void SetUp() override {
    // Modeless, so the controls exist and the test goes on without a dialog loop; ASSERT stops
    // here because the binders would find no controls.
    ASSERT_TRUE(dialog_.CreateModeless()) << dialog_.last_error();
    document_.Create("node");
    element_ = document_.GetRoot();
  }
  void TearDown() override { dialog_.EndDialog(0); }
  // The flag gives the direction: false copies the attribute into the control, true copies the
  // control into the attribute. Both exchanges work on the same dialog_.
  AttributeExchange Loading() { return {dialog_, false}; }
  AttributeExchange Saving() { return {dialog_, true}; }
  ui::ComboBox* combo() { return dialog_.GetControl<ui::ComboBox>(kCombo); }
  ui::ComboBox* list() { return dialog_.GetControl<ui::ComboBox>(kList); }

  ui::Dialog dialog_{BinderDialog(), nullptr};
  xml::XmlDocument document_;
  xml::XmlElement element_;
};

TEST_F(NetworkBootConfigBinders, AddressAndPortTravelAsOneText) {
  AttributeExchange save = Saving();
  const struct {
    const char* typed;
    const char* address;
    const char* port;
  } saved[] = {{"10.0.0.5:3260", "167772165", "3260"},
               {"10.0.0.5: 3260", "167772165", "3260"},
               {"192.168.1.10", "3232235786", "0"}};
  for (const auto& c : saved) {
    combo()->SetText(c.typed);
    DDX_AddressPortAttributes(save, kCombo, "interface", "port", element_);
    EXPECT_EQ(element_.GetAttribute("interface", ""), c.address) << c.typed;
    EXPECT_EQ(element_.GetAttribute("port", ""), c.port) << c.typed;
  }

  AttributeExchange load = Loading();
  combo()->SetText("kept");
  // A second document, because element_ already holds both attributes from the saves above.
  xml::XmlDocument other;
  other.Create("node");
  xml::XmlElement halfway = other.GetRoot();
  halfway.SetAttribute("interface", "167772165");
  DDX_AddressPortAttributes(load, kCombo, "interface", "port", halfway);
  EXPECT_EQ(combo()->GetText(), "kept") << "an address without a port leaves the box";
  halfway.SetAttribute("port", "3260");
  DDX_AddressPortAttributes(load, kCombo, "interface", "port", halfway);
  EXPECT_EQ(combo()->GetText(), "10.0.0.5:3260");
  combo()->AddString("127.0.0.1:3260");
  halfway.SetAttribute("interface", "2130706433");
  DDX_AddressPortAttributes(load, kCombo, "interface", "port", halfway);
  EXPECT_EQ(combo()->GetCurSel(), 0) << "a listed interface is selected";
}

TEST_F(NetworkBootConfigBinders, ComboIndexAndItemData) {
  for (const char* item : {"zero", "one", "two"}) list()->AddString(item);
  // The item data 100 to 102 differs from the indexes 0 to 2, so a binder that confused the two
  // would fail the checks below.
  for (int i = 0; i < 3; ++i) list()->SetItemData(i, 100 + i);
  AttributeExchange load = Loading();
  AttributeExchange save = Saving();

  DDX_ComboIndexAttribute(load, kList, "permission", element_);
  EXPECT_EQ(list()->GetCurSel(), 0) << "a missing index reads as 0";
  element_.SetAttribute("permission", "2");
  DDX_ComboIndexAttribute(load, kList, "permission", element_);
  EXPECT_EQ(list()->GetCurSel(), 2);
  list()->SetCurSel(1);
  DDX_ComboIndexAttribute(save, kList, "permission", element_);
  EXPECT_EQ(element_.GetAttribute("permission", ""), "1");
  // With no selection the two binders part ways: the index binder writes -1, while the item data
  // binder further down leaves the attribute alone.
  list()->SetCurSel(-1);
  DDX_ComboIndexAttribute(save, kList, "permission", element_);
  EXPECT_EQ(element_.GetAttribute("permission", ""), "-1") << "nothing selected";

  // The attribute is looked up among the items' data: 101 belongs to item 1, so index 1 becomes
  // current.
  element_.SetAttribute("lun", "101");
  DDX_ComboItemDataAttribute(load, kList, "lun", element_);
  EXPECT_EQ(list()->GetCurSel(), 1);
  // No item carries 7, so the selection made by the load before, item 1, has to survive.
  element_.SetAttribute("lun", "7");
  DDX_ComboItemDataAttribute(load, kList, "lun", element_);
  EXPECT_EQ(list()->GetCurSel(), 1) << "a number no item carries leaves the selection";
  list()->SetCurSel(2);
  DDX_ComboItemDataAttribute(save, kList, "lun", element_);
  EXPECT_EQ(element_.GetAttribute("lun", ""), "102");
  list()->SetCurSel(-1);
  DDX_ComboItemDataAttribute(save, kList, "lun", element_);
  EXPECT_EQ(element_.GetAttribute("lun", ""), "102") << "no selection leaves the attribute";
}

TEST_F(NetworkBootConfigBinders, TextAndAddress) {
  AttributeExchange load = Loading();
  AttributeExchange save = Saving();
  // Text left over from earlier has to be cleared by the load, or it would be saved as if it were
  // the node's own.
  dialog_.SetDlgItemText(kEdit, "stale");
  DDX_TextAttribute(load, kEdit, "tftp", element_);
  EXPECT_EQ(dialog_.GetDlgItemText(kEdit), "") << "a missing attribute shows empty";
  DDX_TextAttribute(save, kEdit, "tftp", element_);
  // HasAttribute tells an empty value from a missing one, which GetAttribute with an empty default
  // could not.
  EXPECT_TRUE(element_.HasAttribute("tftp")) << "an empty text is written too";

  // 3232235777 is 192 * 16777216 + 168 * 65536 + 1 * 256 + 1, so the control shows 192.168.1.1.
  // Saving turns the dotted text back into such a number.
  element_.SetAttribute("gateway", "3232235777");
  DDX_IPAddressAttribute(load, kAddress, "gateway", element_);
  EXPECT_EQ(dialog_.GetDlgItemText(kAddress), "192.168.1.1");
  dialog_.GetControl<ui::IpAddress>(kAddress)->SetText("10.0.0.5");
  DDX_IPAddressAttribute(save, kAddress, "gateway", element_);
  EXPECT_EQ(element_.GetAttribute("gateway", ""), "167772165");
  // A binder whose control the dialog lacks does nothing.
  DDX_TextAttribute(save, 9999, "absent", element_);
  EXPECT_FALSE(element_.HasAttribute("absent"));
}

// The last argument of GetNodeText is true for a node being made and false for one being edited.
// Only the caption is asked for with both values; the global node reads the same either way.
TEST(NetworkBootConfigNodeTexts, CaptionsAndLabelsOfEachKind) {
  SetUpConsoleForTests();
  using namespace node_control;
  const struct {
    NodeKind kind;
    const char* newCaption;
    const char* editCaption;
    const char* first;
    const char* second;
    const char* name;
  } cases[] = {
      {NodeKind::kGlobal, "Microsoft DHCP Server", "Microsoft DHCP Server", "Version", "Clients", "Name"},
      {NodeKind::kSubnetwork, "New Subnetwork", "Edit Subnetwork", "Gateway", "Network Mask", "Name"},
      {NodeKind::kIpRange, "New IP Range", "Edit IP Range", "Lower Bound", "Upper Bound", "Type"},
      {NodeKind::kStaticHost, "New IP Reservation", "Edit IP Reservation", "IP Address", "MAC Address", "Name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(GetNodeText(c.kind, kCaption, true), c.newCaption);
    EXPECT_EQ(GetNodeText(c.kind, kCaption, false), c.editCaption);
    // The same control ids carry different labels by kind: the first is the gateway for a subnet
    // but the lower bound for a range.
    EXPECT_EQ(GetNodeText(c.kind, kFirstLabel, false), c.first);
    EXPECT_EQ(GetNodeText(c.kind, kSecondLabel, true), c.second);
    EXPECT_EQ(GetNodeText(c.kind, kNameLabel, false), c.name);
    EXPECT_EQ(GetNodeText(c.kind, kTftpServerLabel, false), "TFTP Server");
    EXPECT_EQ(GetNodeText(c.kind, kBootFileLabel, false), "Boot File Name");
  }
  // These texts are looked up by control id alone, whatever the node kind. An id without a text,
  // such as kDeviceCombo or 1, gives an empty string.
  const struct {
    int id;
    const char* text;
  } shared[] = {{kTargetCombo, "Select Target"}, {kPropertiesGroup, "Properties"}, {kBootPathGroup, "Boot Path"},
                {kTargetLabel, "Target"}, {kEnableBootCheck, "Enable iSCSI Boot"}, {kInterfaceLabel, "Interface"},
                {kDeviceLabel, "Device"}, {kInterfaceCombo, "Select Interface"}, {kDeviceCombo, ""}, {1, ""}};
  for (const auto& c : shared) EXPECT_EQ(GetBootPageText(c.id), c.text) << c.id;
}

}  // namespace
