// The node dialog in a real property sheet under the offscreen platform, against a whole storage
// node with targets: what its DHCP page offers and selects of the server's interfaces, targets
// and devices, what OK writes into the node and sends, a refusal that keeps the dialog open and
// a second OK that sends again, the captions, and a removal that shows nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/node_config_dialog.h"
#include "console/dialogs/network_boot/tests/network_boot_targets.h"
#include "platform/ui/controls/combo_box.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/tab_order.h"

namespace {

using namespace boot_addresses;
using namespace boot_targets;
using namespace node_control;

using HostDialog = CNodeConfigDlg<NodeKind::kStaticHost>;

// Starts each test with the lab subnet on the service and queues an answer that works the dialog
// while it is shown. What the service holds afterwards is read back from the node itself, not from
// `config_`. SetUp does not load `config_`, so a test that adds no host must call Load before it
// asks for a command.
class NetworkBootPageNodeDialog : public NetworkBootTargetsTest {
 protected:
  void SetUp() override {
    NetworkBootTargetsTest::SetUp();
    // Addresses and masks travel as decimal 32-bit numbers: 4294967040 is 0xFFFFFF00, the mask
    // 255.255.255.0.
    ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "lab"}, {"gateway", std::to_string(kLabGateway)},
                                          {"netmask", "4294967040"}}));
  }
  // A reservation of the lab subnet with these boot attributes, loaded into the console.
  void AddHost(const std::vector<std::pair<std::string, std::string>>& boot) {
    std::vector<std::pair<std::string, std::string>> params = {
        {"gateway", std::to_string(kLabGateway)}, {"name", "diskless"}, {"ipaddr", std::to_string(kLabHost)},
        {"hwaddr", "00:0c:29:ab:cd:ef"}};
    params.insert(params.end(), boot.begin(), boot.end());
    ASSERT_TRUE(Send("CreateStaticHost", params));
    // Loaded only after the service has taken the host, because the tests then look the
    // reservation up in `config_` by its address.
    ASSERT_EQ(config_.Load(server_), 0u) << config_.GetLastErrorText();
  }
  // Runs the dialog of `command`; `use` acts on it while it is shown. The run's result.
  template <NodeKind Kind>
  int Run(CNodeConfigDlg<Kind>& dialog, const std::function<void()>& use) {
    // The answer is queued before DoModal, which returns only once the dialog has ended. `use`
    // must therefore press a button that closes the dialog, and the code that pressed is what Run
    // returns.
    script_.AnswerDialog([&](ui::Dialog&) { use(); });
    return dialog.DoModal();
  }
  static ui::ComboBox& Combo(ui::Dialog& page, int id) {
    auto* combo = page.GetControl<ui::ComboBox>(id);
    EXPECT_NE(combo, nullptr) << id;
    return *combo;
  }
  // Copies the texts in list order, so a test can compare them after the dialog has closed.
  static std::vector<std::string> Items(ui::ComboBox& combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo.GetCount(); ++i) items.push_back(combo.GetLBText(i));
    return items;
  }
  // A negative index means that nothing is selected. "(none)" stands for it, so a test can compare
  // the state like any other text.
  static std::string Selected(ui::ComboBox& combo) {
    return combo.GetCurSel() < 0 ? "(none)" : combo.GetLBText(combo.GetCurSel());
  }
  // The reservation as the service keeps it.
  std::string ServiceHost(const char* attribute) {
    // Asks the node afresh on each call, so the answer shows what was really sent. A missing
    // attribute gives "(none)", an attribute that is present but empty gives "", and a missing
    // reservation gives "(no host)", which keeps a removal apart from an unset value.
    CLVResponse reply;
    LumivaneFacade::GetDHCPConfig(node_.host(), &reply, 0);
    const xml::XmlElement host = reply.GetElement("configuration").GetChild("//host");
    return host.IsValid() ? host.GetAttribute(attribute, "(none)") : "(no host)";
  }

  // The console's own copy of the configuration. Tests compare it with ServiceDocument() at the
  // end to show that a command left both sides the same.
  DhcpConfiguration config_;
};

// The reservation has an interface, a port and a LUN but no target, and that alone must leave
// network boot unticked.
TEST_F(NetworkBootPageNodeDialog, ANodeWithoutTargetStartsOffAndAnEmptyTargetWritesNone) {
  AddHost({{"interface", std::to_string(kCardAddress)}, {"port", "3260"}, {"lun", "0"}});
  SharedPtr<CDhcpCommand> edit = config_.EditStaticHost(0, kLabHost);
  HostDialog dialog(edit, server_, nullptr);
  bool offAtFirst = false, onAfterTick = false;
  std::vector<std::string> targets;
  std::string caption;
  std::vector<int> tabOrder;
  EXPECT_EQ(Run(dialog,
                [&] {
                  // State is recorded while the dialog is shown and mostly compared after Run,
                  // when the controls are no longer in use.
                  caption = dialog.GetText();
                  CDHCPPage<NodeKind::kStaticHost>& page = dialog.dhcp_page();
                  for (ui::Window* stop : ui::TabOrder(page)) tabOrder.push_back(stop->id());
                  offAtFirst = page.IsDlgButtonChecked(kEnableBootCheck) == 0 && !Combo(page, kTargetCombo).IsEnabled() &&
                               !Combo(page, kInterfaceCombo).IsEnabled() && !Combo(page, kDeviceCombo).IsEnabled() &&
                               !page.GetDlgItem(kBootPathGroup)->IsEnabled();
                  // Read before the box is ticked: the target list is already filled while its
                  // combo is still disabled.
                  targets = Items(Combo(page, kTargetCombo));
                  EXPECT_TRUE(page.PressButton(kEnableBootCheck));
                  onAfterTick = page.IsDlgButtonChecked(kEnableBootCheck) == 1 && Combo(page, kTargetCombo).IsEnabled() &&
                                Combo(page, kDeviceCombo).IsEnabled();
                  EXPECT_EQ(Selected(Combo(page, kTargetCombo)), "(none)") << "no target chosen yet";
                  EXPECT_TRUE(dialog.PressButton(ui::psbtn::kOk));
                }),
            ui::id::kOk);
  EXPECT_EQ(caption, "Edit IP Reservation");
  // The three node properties are compared through begin() + 3, so the list must be long enough
  // first. The fourth stop shows that the page's own controls follow them.
  ASSERT_GE(tabOrder.size(), 4u);
  EXPECT_EQ(std::vector<int>(tabOrder.begin(), tabOrder.begin() + 3),
            (std::vector<int>{node_control::kNameProperty, node_control::kFirstProperty, node_control::kSecondProperty}))
      << "the node's properties first, though made after the page's controls";
  EXPECT_TRUE(offAtFirst);
  EXPECT_TRUE(onAfterTick);
  EXPECT_EQ(std::count(targets.begin(), targets.end(), std::string(kEmptyAlias)), 0) << "a target without devices";
  // A count of exactly one catches a missing target as well as one listed twice.
  EXPECT_EQ(std::count(targets.begin(), targets.end(), std::string(kFirstAlias)), 1);
  EXPECT_EQ(std::count(targets.begin(), targets.end(), std::string(kSecondAlias)), 1);
  // "(none)" here means that the attribute is absent, not that it was written empty.
  EXPECT_EQ(ServiceHost("target"), "(none)");
  EXPECT_EQ(ServiceHost("proto"), "(none)") << "an empty target writes no protocol";
  EXPECT_EQ(ServiceHost("name"), "diskless") << "the edit was sent";
  // This is the command's own Reset, called through the pointer; it does not release the
  // SharedPtr, which the dialog was given too. The two documents are compared only after it.
  edit->Reset();
  EXPECT_EQ(Canonical(config_.GetRoot()), ServiceDocument());
}

// The stored port 9999 differs from the server's on purpose: it shows that the interface is
// matched without its port, and that OK replaces the port.
TEST_F(NetworkBootPageNodeDialog, AnotherTargetForgetsTheLunAndOkWritesTheBootPath) {
  AddHost({{"interface", std::to_string(kCardAddress)}, {"port", "9999"}, {"proto", "6"}, {"target", kFirstTarget},
           {"lun", "0"}});
  SharedPtr<CDhcpCommand> edit = config_.EditStaticHost(0, kLabHost);
  HostDialog dialog(edit, server_, nullptr);
  std::vector<std::string> interfaces, devicesBefore, devicesAfter;
  std::string interface, target, deviceBefore, deviceAfter, targetAfter;
  EXPECT_EQ(Run(dialog,
                [&] {
                  CDHCPPage<NodeKind::kStaticHost>& page = dialog.dhcp_page();
                  // A stored target is enough to have the box ticked when the page opens.
                  EXPECT_EQ(page.IsDlgButtonChecked(kEnableBootCheck), 1);
                  interfaces = Items(Combo(page, kInterfaceCombo));
                  interface = Selected(Combo(page, kInterfaceCombo));
                  target = Selected(Combo(page, kTargetCombo));
                  devicesBefore = Items(Combo(page, kDeviceCombo));
                  deviceBefore = Selected(Combo(page, kDeviceCombo));
                  ui::ComboBox& targets = Combo(page, kTargetCombo);
                  targets.SetFocus();
                  // Moves down one entry per key press, as a user would, so the page has to react
                  // to each change of selection. The second condition ends the loop at the last
                  // entry; if the second target is not listed, the test then fails on
                  // `targetAfter` instead of running forever.
                  while (Selected(targets) != kSecondAlias && targets.GetCurSel() + 1 < targets.GetCount()) {
                    ui::testing::PressKey(targets, ui::testing::Key::kDown);
                  }
                  targetAfter = Selected(targets);
                  // Read again after the keys: the device list must have been refilled for the new
                  // target.
                  devicesAfter = Items(Combo(page, kDeviceCombo));
                  deviceAfter = Selected(Combo(page, kDeviceCombo));
                  ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "network_boot_node_dialog"));
                  EXPECT_TRUE(dialog.PressButton(ui::psbtn::kOk));
                }),
            ui::id::kOk);
  EXPECT_EQ(interfaces, (std::vector<std::string>{"192.0.2.10:" + serverPort_, "192.0.2.20:" + serverPort_}))
      << "the loopback interface is not offered";
  EXPECT_EQ(interface, "192.0.2.10:" + serverPort_) << "matched by address alone";
  EXPECT_EQ(target, kFirstAlias);
  EXPECT_EQ(devicesBefore, (std::vector<std::string>{std::string(kFirstDevice) + " LUN 0"}));
  EXPECT_EQ(deviceBefore, std::string(kFirstDevice) + " LUN 0");
  EXPECT_EQ(targetAfter, kSecondAlias);
  // Exactly one entry: the first target's device must be gone from the list. Both devices have LUN
  // 0, so only the device name tells the two lists apart.
  EXPECT_EQ(devicesAfter, (std::vector<std::string>{std::string(kSecondDevice) + " LUN 0"}));
  EXPECT_EQ(deviceAfter, std::string(kSecondDevice) + " LUN 0") << "the new target's first device";
  EXPECT_EQ(ServiceHost("target"), kSecondTarget);
  // 9999 went in and the server's own port comes out, because the selected entry carries that
  // port.
  EXPECT_EQ(ServiceHost("port"), serverPort_) << "the server's port is written";
  EXPECT_EQ(ServiceHost("interface"), std::to_string(kCardAddress));
  EXPECT_EQ(ServiceHost("proto"), "6");
  EXPECT_EQ(ServiceHost("lun"), "0");
  edit->Reset();
  EXPECT_EQ(Canonical(config_.GetRoot()), ServiceDocument());
}

// Pressing OK without touching a control must not lose or replace values that the server does not
// know.
TEST_F(NetworkBootPageNodeDialog, StoredValuesTheServerDoesNotListAreOfferedAndKept) {
  // A LUN no device of the target carries, and a loopback interface the node names itself.
  AddHost({{"interface", "2130706437"}, {"port", "3260"}, {"proto", "6"}, {"target", kFirstTarget}, {"lun", "7"}});
  SharedPtr<CDhcpCommand> edit = config_.EditStaticHost(0, kLabHost);
  HostDialog dialog(edit, server_, nullptr);
  std::vector<std::string> interfaces;
  std::string interface, device;
  std::uintptr_t data = 0;
  EXPECT_EQ(Run(dialog,
                [&] {
                  CDHCPPage<NodeKind::kStaticHost>& page = dialog.dhcp_page();
                  interfaces = Items(Combo(page, kInterfaceCombo));
                  interface = Selected(Combo(page, kInterfaceCombo));
                  device = Selected(Combo(page, kDeviceCombo));
                  // The entry's item data holds the LUN as a number, separate from the text shown.
                  data = Combo(page, kDeviceCombo).GetItemData(Combo(page, kDeviceCombo).GetCurSel());
                  EXPECT_TRUE(dialog.PressButton(ui::psbtn::kOk));
                }),
            ui::id::kOk);
  // 2130706437 is 0x7F000005, which is 127.0.0.5. Unlike the interfaces the server lists, this
  // entry shows the node's stored port, 3260.
  EXPECT_EQ(interfaces.back(), "127.0.0.5:3260") << "the node's own interface, at the end";
  EXPECT_EQ(interface, "127.0.0.5:3260");
  EXPECT_EQ(device, "Unknown Device LUN 7");
  EXPECT_EQ(data, 7u);
  EXPECT_EQ(ServiceHost("lun"), "7");
  // The same decimal number comes back, so the address survives the way into the combo and out
  // again.
  EXPECT_EQ(ServiceHost("interface"), "2130706437");
  EXPECT_EQ(ServiceHost("target"), kFirstTarget);
}

// One dialog and one command go through two OKs: the first is refused by the service, the second
// succeeds with another gateway.
TEST_F(NetworkBootPageNodeDialog, ARefusalKeepsTheDialogOpenAndASecondOkSendsAgain) {
  ASSERT_EQ(config_.Load(server_), 0u);
  SharedPtr<CDhcpCommand> create = config_.CreateSubnetwork();
  CNodeConfigDlg<NodeKind::kSubnetwork> dialog(create, server_, nullptr);
  // Queued ahead because the refusal's message box opens while OK is still being pressed. One
  // answer is enough: only the first OK may bring up a box.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  std::string name, caption;
  bool stillOpen = false;
  EXPECT_EQ(Run(dialog,
                [&] {
                  caption = dialog.GetText();
                  CDHCPPage<NodeKind::kSubnetwork>& page = dialog.dhcp_page();
                  name = page.GetDlgItemText(kNameProperty);
                  // The lab subnet's gateway again: the service refuses a second subnet of it.
                  page.GetControl<ui::IpAddress>(kFirstProperty)->SetAddress(kLabGateway);
                  // The press itself succeeds although the service refuses the command. Whether
                  // the dialog survived it is read from IsCreated on the next line.
                  EXPECT_TRUE(dialog.PressButton(ui::psbtn::kOk));
                  stillOpen = dialog.IsCreated();
                  // The refused gateway stays in the command's element, and the second OK has to
                  // write the new one over it.
                  EXPECT_EQ(create->GetElement().GetAttribute("gateway", ""), std::to_string(kLabGateway));
                  page.GetControl<ui::IpAddress>(kFirstProperty)->SetAddress(kOfficeGateway);
                  EXPECT_TRUE(dialog.PressButton(ui::psbtn::kOk));
                }),
            ui::id::kOk);
  EXPECT_EQ(caption, "New Subnetwork");
  EXPECT_EQ(name, "New Subnetwork") << "a new subnet's name";
  EXPECT_TRUE(stillOpen);
  // Must hold exactly one box before the first is read by index; a second box would mean that the
  // second OK was refused too.
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& box = script_.task_dialogs_shown()[0];
  EXPECT_EQ(box.title, "Command failed");
  // Title aside, the service's reason may stand in either text, so both are joined before the
  // search.
  EXPECT_NE((box.main_instruction + box.content).find("exists already"), std::string::npos);
  create->Reset();
  // Two subnets are the lab one from SetUp and the office one. The refused attempt must have added
  // none.
  EXPECT_EQ(config_.GetSubnets().GetCount(), 2) << "the second OK's subnet stays";
  EXPECT_EQ(Canonical(config_.GetRoot()), ServiceDocument());

  // The new subnet is found by its gateway without another Load, so the second OK must have
  // brought it into `config_`.
  SharedPtr<CDhcpCommand> edit = config_.EditSubnetwork(kOfficeGateway);
  CNodeConfigDlg<NodeKind::kSubnetwork> editing(edit, server_, nullptr);
  EXPECT_EQ(Run(editing,
                [&] {
                  EXPECT_EQ(editing.GetText(), "Edit Subnetwork");
                  EXPECT_FALSE(editing.dhcp_page().GetDlgItem(kFirstProperty)->IsEnabled()) << "a subnet keeps its gateway";
                  EXPECT_EQ(editing.dhcp_page().GetDlgItemText(kNameProperty), "New Subnetwork");
                  EXPECT_TRUE(editing.PressButton(ui::psbtn::kCancel));
                }),
            ui::id::kCancel);
}

// A removal has nothing to edit, so DoModal sends it without opening a window.
TEST_F(NetworkBootPageNodeDialog, ARemovalIsSentAtOnceWithoutShowingAPage) {
  AddHost({});
  SharedPtr<CDhcpCommand> removal = config_.RemoveStaticHost(0, kLabHost);
  HostDialog dialog(removal, server_, nullptr);
  // Called directly and not through Run, since no dialog appears that could use up a queued
  // answer.
  dialog.DoModal();
  EXPECT_TRUE(script_.dialogs_shown().empty()) << "no page was shown";
  // This text comes from ServiceHost finding no host element, so the reservation itself is gone,
  // not just its name.
  EXPECT_EQ(ServiceHost("name"), "(no host)");
  removal->Reset();
  EXPECT_EQ(Canonical(config_.GetRoot()), ServiceDocument());
}

}  // namespace

namespace {

// The dialog's page links: one per page in the sheet's order, a second registration of a page
// kept once, a page the sheet does not hold filed under -1; a click shows its page.
TEST_F(NetworkBootPageNodeDialog, ThePageLinksFollowTheSheetsPages) {
  ASSERT_EQ(config_.Load(server_), 0u);
  SharedPtr<CDhcpCommand> global = config_.SetGlobalPath();
  CNodeConfigDlg<NodeKind::kGlobal> dialog(global, server_, nullptr);
  CPageNavigator& links = dialog.navigator();
  // The dialog has registered its two pages by itself before it is shown. The map's key is the
  // page's index in the sheet.
  ASSERT_EQ(links.pages().size(), 2u);
  EXPECT_EQ(links.pages().at(0), &dialog.dhcp_page());
  EXPECT_EQ(links.pages().at(1), &dialog.tftp_page());
  // Registering a page again adds nothing: the size below is 3, two sheet pages and `outside`.
  links.RegisterPage(&dialog.dhcp_page());
  // Shares the dialog's command but is never added to its sheet, so it has no index there.
  CTFTPPage<NodeKind::kGlobal> outside(global);
  links.RegisterPage(&outside);
  EXPECT_EQ(links.pages().size(), 3u);
  EXPECT_EQ(links.pages().at(-1), &outside);
  std::string caption, shown;
  bool readOnly = false;
  EXPECT_EQ(Run(dialog,
                [&] {
                  caption = dialog.GetText();
                  readOnly = !dialog.dhcp_page().GetDlgItem(kNameProperty)->IsEnabled() &&
                             !dialog.dhcp_page().GetDlgItem(kFirstProperty)->IsEnabled();
                  ASSERT_TRUE(links.Create(&dialog, 4100, ui::Rect::FromSize(0, 0, 160, 120)));
                  // Lets the new window handle its waiting messages before its links are looked up
                  // and clicked.
                  ui::ProcessPendingMessages();
                  // The number in the name is the page's index, so link_1 belongs to the page at
                  // key 1, the TFTP page.
                  ui::markup::Element* tftp = links.GetMarkupElement()->FindName("link_1");
                  ASSERT_NE(tftp, nullptr) << links.GetMarkupText();
                  ui::testing::Click(links, pane_testing::LinkCentreOf(*tftp->child(0)));
                  // Any active page other than the TFTP page reads as "DHCP" here, so only a click
                  // that really switched pages passes.
                  shown = dialog.GetActivePage() == &dialog.tftp_page() ? "gPXE" : "DHCP";
                  EXPECT_NE(links.GetMarkupText().find("gPXE"), std::string::npos);
                  EXPECT_TRUE(dialog.PressButton(ui::psbtn::kCancel));
                }),
            ui::id::kCancel);
  EXPECT_EQ(caption, "Microsoft DHCP Server");
  EXPECT_TRUE(readOnly) << "the server's name and version are shown, not edited";
  EXPECT_EQ(shown, "gPXE");
}

}  // namespace
