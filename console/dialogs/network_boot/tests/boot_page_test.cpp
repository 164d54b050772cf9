// The network-boot page in a real window under the offscreen platform, against a whole storage
// node with targets: the unavailable bar of a server that is not connected, the three panes'
// rows, and subnets, ranges and reservations made, edited and removed through the node dialog
// with scripted answers, the service's document equal to the console's after each accepted
// command; a language switch.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/iscsi_boot_page.h"
#include "console/dialogs/network_boot/node_config_dialog.h"
#include "console/dialogs/network_boot/tests/network_boot_targets.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/console_page_info_bar.h"
#include "console/services/localization/tests/localization_test_support.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/markup/element.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using namespace boot_addresses;
using namespace boot_targets;
using namespace node_control;

// 192.168.1.100 and 192.168.1.200, and 10.0.0.50, host order.
constexpr std::uint32_t kRangeLower = 3232235876u;
constexpr std::uint32_t kRangeUpper = 3232235976u;
constexpr std::uint32_t kOfficeHost = 167772210u;

// A plain visible window to hold the bar and the page. It exists from construction to destruction,
// so the fixture can use it as a parent in SetUp.
class PageHost : public ui::Window {
 public:
  PageHost() { Create(nullptr, 0, "NetworkBootPageHost", "Network boot", ui::Rect::FromSize(30, 30, 900, 640), ui::style::kVisible); }
  ~PageHost() override { Destroy(); }
};

// Puts the page and its info bar into host_, on top of the storage node and the scripted dialogs
// of the base fixture. Tests change the service's document with Send or through the page, and
// compare the two sides with ExpectAlike.
class NetworkBootPageWindow : public NetworkBootTargetsTest {
 protected:
  void SetUp() override {
    NetworkBootTargetsTest::SetUp();
    // The bar takes the top 40 pixels and the page the 600 below it. The bar comes first and
    // hidden, so a test that finds it visible knows the page showed it.
    ASSERT_TRUE(bar_.Create(&host_, 4000, ui::Rect::FromSize(0, 0, 900, 40)));
    bar_.Hide();
    ASSERT_TRUE(page_.CreateInParent(&host_, {0, 40}));
    page_.Move(ui::Rect::FromSize(0, 40, 900, 600));
    page_.SetServerItem(server_);
    page_.Localize();
  }
  // The child windows are destroyed while host_ still stands; its window goes later, in its own
  // destructor.
  void TearDown() override {
    page_.Destroy();
    bar_.Destroy();
  }
  // Hiding first makes the showing a real change even when the page is already visible. Tests call
  // this after Send, since rows made on the service behind the page's back appear only once it is
  // shown anew.
  void ShowPage() {
    page_.Show(false);
    page_.Show(true);
    ui::ProcessPendingMessages();
  }
  // The texts of one column of a pane's rows, in display order.
  static std::vector<std::string> Column(NetworkBootView& view, int column) {
    std::vector<std::string> texts;
    // The rows are read by their place in the list, so a comparison with this vector checks the
    // order as well as the texts.
    for (int i = 0; i < view.list().GetRowCount(); ++i) texts.push_back(view.list().GetRow(i)->record->GetItem(column)->text);
    return texts;
  }
  static bool LinksShown(NetworkBootView& view) {
    // Only the element named "0", belonging to the first link, is looked at; a header without it
    // counts as not shown.
    const ui::markup::Element* link = view.header().GetMarkupElement()->FindName("0");
    return link != nullptr && link->visibility() == ui::markup::Visibility::kVisible;
  }
  static void ClickLink(NetworkBootView& view, unsigned link) {
    // Pending messages are handled first, so that the link has its final place before its centre
    // is worked out.
    ui::ProcessPendingMessages();
    // A link's element is named after its number, so link 0 is "0_link".
    ui::markup::Element* element = view.header().GetMarkupElement()->FindName(std::to_string(link) + "_link");
    ASSERT_NE(element, nullptr);
    ui::testing::Click(view.header(), pane_testing::LinkCentreOf(*element));
  }
  // The next node dialog gets `answer`, then OK (or Cancel with `cancel`).
  void Answer(const std::function<void(ui::PropertySheet&)>& answer, bool cancel = false) {
    script_.AnswerDialog([answer, cancel](ui::Dialog& shown) {
      auto& sheet = static_cast<ui::PropertySheet&>(shown);
      answer(sheet);
      EXPECT_TRUE(sheet.PressButton(cancel ? ui::psbtn::kCancel : ui::psbtn::kOk));
    });
  }
  // A double click on a row of a list, as the list reports the user's: its first click selects.
  static void DoubleClick(ui::ReportControl& list, int row) {
    const ui::Rect box = list.GetRowRect(row);
    const ui::Point at{box.left + 40, (box.top + box.bottom) / 2};
    ASSERT_EQ(list.HitTest(at).row, row);
    ui::testing::Click(list, at);
    ASSERT_EQ(list.GetSelectedRows(), std::vector<int>{row});
    list.Notify(ui::rn::kDoubleClick, row, 0, at);
  }
  // The controls belong to the sheet's active page, not to the sheet, so scripts reach them
  // through here.
  static ui::Dialog& Page(ui::PropertySheet& sheet) { return *sheet.GetActivePage(); }
  // Compares the console's document in canonical form with the service's. It catches a command
  // that changed one side only, which looking at the rows would miss.
  void ExpectAlike(const char* step) { EXPECT_EQ(Canonical(page_.configuration().GetRoot()), ServiceDocument()) << step; }
  // Selects the first row whose column-1 text is `text`.
  static void SelectRow(NetworkBootView& view, const std::string& text) {
    for (int i = 0; i < view.list().GetRowCount(); ++i) {
      if (view.list().GetRow(i)->record->GetItem(1)->text == text) {
        view.list().SelectRow(i);
        return;
      }
    }
    // Reached only when no row matched. The test goes on with the old selection, so later failures
    // may follow from this one.
    ADD_FAILURE() << "no row " << text;
  }

  // Order matters: page_ is built with the address of bar_, and both windows are children of
  // host_, which is destroyed last.
  PageHost host_;
  ConsolePageInfoBar bar_;
  CiSCSIBootPage page_{&bar_};
};

TEST_F(NetworkBootPageWindow, AServerNotConnectedShowsTheBarAndConnectingEnablesTheLinks) {
  // The subnet is made while the node can still be reached, so that there is something to show
  // after connecting.
  ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "lab"}, {"gateway", std::to_string(kLabGateway)}}));
  // Only the console's state of the server changes here; the subnet stays on the node.
  node_.Server()->SetState(Connection::kNotConnected);
  ShowPage();
  std::string text;
  // The bar is expected to describe the failure with the system's own text, so it is loaded here
  // and not spelled out.
  ASSERT_TRUE(LoadSystemErrorText(os::kErrorOnlyIfConnected, text));
  EXPECT_TRUE(bar_.IsVisible());
  EXPECT_EQ(bar_.title(), "iSCSI Boot Functionality is not available, cannot retrieve DHCP Server Configuration");
  EXPECT_EQ(bar_.description(), text);
  EXPECT_EQ(bar_.kind(), ConsolePageInfoBar::kKindError);
  for (NetworkBootView* view : std::initializer_list<NetworkBootView*>{&page_.subnets(), &page_.ranges(), &page_.hosts()}) {
    EXPECT_FALSE(LinksShown(*view));
  }
  EXPECT_EQ(page_.subnets().list().GetRowCount(), 0) << "no document, no rows";
  // With no document the action returns an error before opening a dialog; the empty dialogs_shown
  // below confirms it.
  EXPECT_EQ(page_.subnets().RunAction(SubnetsView::kAdd), os::kErrorInvalidState);
  EXPECT_TRUE(script_.dialogs_shown().empty()) << "nothing to add to";

  // The new state takes effect on the page when it is hidden and shown again. The bar is checked
  // after each half: hiding must take it away, and showing must not bring it back.
  node_.Server()->SetState(Connection::kConnected);
  page_.Show(false);
  EXPECT_FALSE(bar_.IsVisible()) << "hiding the page hides the bar";
  page_.Show(true);
  ui::ProcessPendingMessages();
  EXPECT_FALSE(bar_.IsVisible());
  for (NetworkBootView* view : std::initializer_list<NetworkBootView*>{&page_.subnets(), &page_.ranges(), &page_.hosts()}) {
    EXPECT_TRUE(LinksShown(*view));
  }
  EXPECT_EQ(Column(page_.subnets(), 0), (std::vector<std::string>{"Server", "lab"}));
}

// One long run in which each step builds on the rows and the selection left by the one before, so
// the steps cannot be reordered. ExpectAlike follows the accepted commands, and also the cancelled
// and the refused subnet, which must leave no trace on either side.
TEST_F(NetworkBootPageWindow, SubnetsRangesAndReservationsAreMadeEditedAndRemovedThroughTheDialog) {
  ShowPage();
  // Without subnets the server still has its own row, and with no target set anywhere its boot
  // path reads "Unassigned".
  EXPECT_EQ(Column(page_.subnets(), 3), (std::vector<std::string>{"Unassigned"}));

  // A subnet through the Add link; a cancelled one is taken back.
  Answer([](ui::PropertySheet& sheet) {
    Page(sheet).SetDlgItemText(kNameProperty, "lab");
    Page(sheet).GetControl<ui::IpAddress>(kFirstProperty)->SetAddress(kLabGateway);
  });
  // This Add goes through a real click on the link; the later ones call RunAction directly.
  ClickLink(page_.subnets(), SubnetsView::kAdd);
  ExpectAlike("the subnet");
  EXPECT_EQ(Column(page_.subnets(), 1), (std::vector<std::string>{"", "192.168.1.1"}));
  EXPECT_EQ(Column(page_.subnets(), 2), (std::vector<std::string>{"", "255.255.255.0"}));
  Answer([](ui::PropertySheet&) {}, true);
  page_.subnets().RunAction(SubnetsView::kAdd);
  // The two rows are the server's and the lab subnet's.
  EXPECT_EQ(page_.subnets().list().GetRowCount(), 2) << "the cancelled subnet's row is gone";
  ExpectAlike("a cancelled subnet");
  // A refused one: the lab gateway again; the dialog stays open until Cancel.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  // Answer() presses one button, but here two are needed: OK, which is refused, and then Cancel.
  // The refusal opens a task dialog during the OK press, so its answer had to be queued
  // beforehand.
  script_.AnswerDialog([](ui::Dialog& shown) {
    auto& sheet = static_cast<ui::PropertySheet&>(shown);
    Page(sheet).GetControl<ui::IpAddress>(kFirstProperty)->SetAddress(kLabGateway);
    // PressButton returns true although the command is refused; that the sheet is still created is
    // what shows the refusal.
    EXPECT_TRUE(sheet.PressButton(ui::psbtn::kOk));
    EXPECT_TRUE(sheet.IsCreated()) << "a refusal keeps the dialog open";
    EXPECT_TRUE(sheet.PressButton(ui::psbtn::kCancel));
  });
  page_.subnets().RunAction(SubnetsView::kAdd);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  // The message is checked only for the part that tells a duplicate from another failure.
  EXPECT_NE(script_.task_dialogs_shown()[0].content.find("exists already"), std::string::npos);
  ExpectAlike("a refused subnet");
  EXPECT_EQ(page_.subnets().list().GetRowCount(), 2);

  // The global boot path: a double click on the server's row.
  Answer([](ui::PropertySheet& sheet) {
    ui::Dialog& page = Page(sheet);
    // Booting is switched on before a target and an interface are chosen.
    EXPECT_TRUE(page.PressButton(kEnableBootCheck));
    auto* targets = page.GetControl<ui::ComboBox>(kTargetCombo);
    targets->SetFocus();
    // The Down key moves the selection one item at a time, as a user would. The second condition
    // ends the loop at the last item, so a missing alias cannot make it endless.
    while (targets->GetText() != kFirstAlias && targets->GetCurSel() + 1 < targets->GetCount()) {
      ui::testing::PressKey(*targets, ui::testing::Key::kDown);
    }
    page.GetControl<ui::ComboBox>(kInterfaceCombo)->SetCurSel(0);
  });
  ui::ReportControl& subnets = page_.subnets().list();
  DoubleClick(subnets, 0);
  ExpectAlike("the global boot path");
  // A node's own target reads as alias and name, an inherited one as the name alone behind
  // "<Inherited>".
  const std::string own = std::string(kFirstAlias) + " (" + kFirstTarget + ")";
  const std::string inherited = std::string("<Inherited>(") + kFirstTarget + ")";
  // Setting the global path changes both rows: the server's shows it as its own, and the lab
  // subnet, having none, inherits it.
  EXPECT_EQ(Column(page_.subnets(), 3), (std::vector<std::string>{own, inherited}));

  // A range of the selected subnet; a range of another subnet is not shown with it.
  ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "office"}, {"gateway", std::to_string(kOfficeGateway)},
                                        {"netmask", "4278190080"}}));
  ASSERT_TRUE(Send("CreateIpRange", {{"gateway", std::to_string(kOfficeGateway)}, {"lower", "167772170"},
                                     {"upper", "167772200"}, {"permission", "1"}}));
  // The hardware address is sent in lower case on purpose; the pane is expected to show it in
  // upper case.
  ASSERT_TRUE(Send("CreateStaticHost", {{"gateway", std::to_string(kOfficeGateway)}, {"name", "office-pc"},
                                        {"ipaddr", std::to_string(kOfficeHost)}, {"hwaddr", "00:0c:29:ab:cd:ef"}}));
  // The office nodes were made directly on the service, so the page has to be shown again before
  // they appear.
  ShowPage();
  // The selected subnet decides which ranges are shown and where a new one goes, so it is set
  // before the range is added.
  SelectRow(page_.subnets(), "192.168.1.1");
  EXPECT_EQ(page_.ranges().shown_subnet(), kLabGateway);
  Answer([](ui::PropertySheet& sheet) {
    ui::Dialog& page = Page(sheet);
    // The name control holds the range's type here and is a combo box; for subnets and
    // reservations it is set as plain text.
    EXPECT_EQ(page.GetControl<ui::ComboBox>(kNameProperty)->GetCurSel(), 0) << "a distribution range first";
    EXPECT_EQ(page.IsDlgButtonChecked(kEnableBootCheck), 0);
    EXPECT_FALSE(page.GetDlgItem(kEnableBootCheck)->IsEnabled()) << "a range boots as its subnet";
    page.GetControl<ui::IpAddress>(kFirstProperty)->SetAddress(kRangeLower);
    page.GetControl<ui::IpAddress>(kSecondProperty)->SetAddress(kRangeUpper);
  });
  page_.ranges().RunAction(IPRangesView::kAdd);
  ExpectAlike("the range");
  EXPECT_EQ(Column(page_.ranges(), 0), (std::vector<std::string>{"Distribution Range"}));
  EXPECT_EQ(Column(page_.ranges(), 1), (std::vector<std::string>{"192.168.1.100"}));
  EXPECT_EQ(Column(page_.ranges(), 3), (std::vector<std::string>{inherited}));
  // Changing the subnet has to refill both lower panes: the lab range gives way to the office one,
  // and the office reservation appears.
  SelectRow(page_.subnets(), "10.0.0.1");
  EXPECT_EQ(Column(page_.ranges(), 0), (std::vector<std::string>{"Exclusion Range"})) << "the selected subnet's only";
  EXPECT_EQ(Column(page_.hosts(), 2), (std::vector<std::string>{"00:0C:29:AB:CD:EF"})) << "upper case";
  subnets.SelectRow(0);
  // One range of the lab subnet and one of the office subnet.
  EXPECT_EQ(page_.ranges().list().GetRowCount(), 2) << "the server's row shows every subnet's";
  // Back to the lab subnet, or the reservation added next would not belong to it.
  SelectRow(page_.subnets(), "192.168.1.1");

  // A reservation of the lab subnet, added, then edited with a double click on its row.
  Answer([](ui::PropertySheet& sheet) {
    ui::Dialog& page = Page(sheet);
    // A new reservation comes with its caption as the name; the script replaces it.
    EXPECT_EQ(page.GetDlgItemText(kNameProperty), "New IP Reservation");
    page.SetDlgItemText(kNameProperty, "diskless");
    page.GetControl<ui::IpAddress>(kFirstProperty)->SetAddress(kLabHost);
  });
  page_.hosts().RunAction(HostsView::kAdd);
  ExpectAlike("the reservation");
  EXPECT_EQ(Column(page_.hosts(), 0), (std::vector<std::string>{"diskless"}));
  EXPECT_EQ(Column(page_.hosts(), 1), (std::vector<std::string>{"192.168.1.10"}));
  EXPECT_EQ(Column(page_.hosts(), 3), (std::vector<std::string>{inherited}));
  Answer([](ui::PropertySheet& sheet) {
    // The address can be set only while the reservation is being made; editing leaves the name
    // open to change.
    EXPECT_FALSE(Page(sheet).GetDlgItem(kFirstProperty)->IsEnabled()) << "a reservation keeps its address";
    Page(sheet).SetDlgItemText(kNameProperty, "renamed");
  });
  ui::ReportControl& hosts = page_.hosts().list();
  // The lab reservation is the only one shown, so row 0 is the one just added.
  DoubleClick(hosts, 0);
  ExpectAlike("the edited reservation");
  EXPECT_EQ(Column(page_.hosts(), 0), (std::vector<std::string>{"renamed"}));
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("dialogs", "network_boot_page")));

  // Removals: the console's own range (it has no name) with the Delete key, then the rest.
  ui::ReportControl& ranges = page_.ranges().list();
  // The key works on the selected row of the list with the focus, so both are set before it is
  // pressed.
  ranges.SelectRow(0);
  ranges.SetFocus();
  ui::testing::PressKey(ranges, ui::testing::Key::kDelete);
  ExpectAlike("the range removed");
  EXPECT_EQ(ranges.GetRowCount(), 0);
  hosts.SelectRow(0);
  page_.hosts().RunAction(HostsView::kRemove);
  ExpectAlike("the reservation removed");
  EXPECT_EQ(hosts.GetRowCount(), 0);
  // By now the lab subnet holds no range or reservation. It is selected again by its gateway, not
  // by row number.
  SelectRow(page_.subnets(), "192.168.1.1");
  page_.subnets().RunAction(SubnetsView::kRemove);
  ExpectAlike("the subnet removed");
  // The server's row and the office subnet stay.
  EXPECT_EQ(Column(page_.subnets(), 1), (std::vector<std::string>{"", "10.0.0.1"}));
  EXPECT_EQ(script_.unanswered(), 0);
  // Add, cancelled add, refused add, global path, range, reservation and edited reservation make
  // seven. The removals opened no dialog.
  EXPECT_EQ(script_.dialogs_shown().size(), 7u) << "every answer was taken by its dialog";
}

// A selected range shows the reservations inside it, whichever subnet holds them; without a
// selection the subnet's own.
TEST_F(NetworkBootPageWindow, ASelectedRangeShowsTheReservationsInsideIt) {
  ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "lab"}, {"gateway", std::to_string(kLabGateway)}}));
  ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "office"}, {"gateway", std::to_string(kOfficeGateway)}}));
  ASSERT_TRUE(Send("CreateIpRange", {{"gateway", std::to_string(kLabGateway)}, {"lower", "167772200"},
                                     {"upper", "167772220"}, {"permission", "0"}}));
  ASSERT_TRUE(Send("CreateStaticHost", {{"gateway", std::to_string(kOfficeGateway)}, {"name", "office-pc"},
                                        {"ipaddr", std::to_string(kOfficeHost)}}));
  ASSERT_TRUE(Send("CreateStaticHost", {{"gateway", std::to_string(kLabGateway)}, {"name", "lab-pc"},
                                        {"ipaddr", std::to_string(kLabHost)}}));
  ShowPage();
  SelectRow(page_.subnets(), "192.168.1.1");
  EXPECT_EQ(Column(page_.hosts(), 0), (std::vector<std::string>{"lab-pc"}));
  // Selecting the range replaces the subnet's reservations by those between its bounds, here one
  // that another subnet holds.
  page_.ranges().list().SelectRow(0);
  EXPECT_EQ(Column(page_.hosts(), 0), (std::vector<std::string>{"office-pc"})) << "10.0.0.50 lies in the range";
  // Clearing the range's selection has to bring back the view by subnet, which is still selected.
  page_.ranges().list().ClearSelection();
  EXPECT_EQ(Column(page_.hosts(), 0), (std::vector<std::string>{"lab-pc"}));
}

// A double click on the server row's expand button is one on the row: it edits the global boot
// path and never makes a new subnet.
TEST_F(NetworkBootPageWindow, ADoubleClickOnTheServerRowsExpandButtonEditsTheGlobalBootPath) {
  ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "lab"}, {"gateway", std::to_string(kLabGateway)}}));
  ShowPage();
  ui::ReportControl& subnets = page_.subnets().list();
  const ui::Rect box = subnets.GetRowRect(0);
  // An x of -1 means not found yet. The loop tries the row's middle line pixel by pixel from the
  // left and stops at the first point that hits the button.
  ui::Point button{-1, (box.top + box.bottom) / 2};
  for (int x = 0; x < box.right && button.x < 0; ++x) {
    if (subnets.HitTest({x, button.y}).area == ui::ReportHitArea::kExpandButton) button.x = x;
  }
  ASSERT_GE(button.x, 0) << "the server row has an expand button";
  std::string caption;
  // The caption is captured by reference, which holds because the dialog opens and closes within
  // the Notify call below.
  script_.AnswerDialog([&caption](ui::Dialog& shown) {
    caption = shown.GetText();
    EXPECT_TRUE(static_cast<ui::PropertySheet&>(shown).PressButton(ui::psbtn::kCancel));
  });
  // The notification is sent directly with the button's point, so the handler gets row 0 together
  // with a place on the expand button.
  subnets.Notify(ui::rn::kDoubleClick, 0, 0, button);
  // The caption tells which dialog opened: the server's name stands for the global node, and a
  // dialog for a new subnet has another title.
  EXPECT_EQ(caption, GetLocalizationManager().GetText("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DHCP_SERVER_NAME"));
  ExpectAlike("nothing changed");
}

// A Create the node never received (it stopped while the dialog was open), then cancelled, is
// taken back: the console's document holds only what the node keeps.
TEST_F(NetworkBootPageWindow, ACreateThatCouldNotBeSentIsTakenBackOnCancel) {
  ShowPage();
  // The error message opens while OK is being pressed inside the node dialog, so its answer is
  // queued before that dialog's.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  script_.AnswerDialog([this](ui::Dialog& shown) {
    auto& sheet = static_cast<ui::PropertySheet&>(shown);
    Page(sheet).SetDlgItemText(kNameProperty, "lab");
    Page(sheet).GetControl<ui::IpAddress>(kFirstProperty)->SetAddress(kLabGateway);
    // The node stops after the fields are filled in and before OK. The dialog therefore opened
    // normally, and only the sending of the command fails.
    node_.node().Stop();
    EXPECT_TRUE(sheet.PressButton(ui::psbtn::kOk));
    // Cancel has to remove the subnet that the console had already put into its own document;
    // otherwise it would stay there although the node never got it.
    EXPECT_TRUE(sheet.PressButton(ui::psbtn::kCancel));
  });
  page_.subnets().RunAction(SubnetsView::kAdd);
  std::string text;
  ASSERT_TRUE(LoadSystemErrorText(os::kErrorNetWriteFault, text));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, text);
  // An empty configuration element, as before the Add; the row check below shows that the pane was
  // refilled too.
  EXPECT_EQ(Canonical(page_.configuration().GetRoot()), "<configuration></configuration>");
  EXPECT_EQ(Column(page_.subnets(), 0), (std::vector<std::string>{"Server"}));
}

// The configuration page refreshes the page on a server's events, also while a node dialog is
// open: the dialog's accepted change is then in the document the panes show.
TEST_F(NetworkBootPageWindow, ARefreshWhileTheNodeDialogIsOpenKeepsItsChangeShown) {
  ShowPage();
  Answer([this](ui::PropertySheet& sheet) {
    Page(sheet).SetDlgItemText(kNameProperty, "lab");
    Page(sheet).GetControl<ui::IpAddress>(kFirstProperty)->SetAddress(kLabGateway);
    // The refresh happens while the dialog is open, since Answer presses OK only after this
    // function returns. The accepted subnet must therefore land in the document the page uses
    // after the refresh, not in the one it had when the dialog opened.
    page_.SetServerItem(server_);
  });
  page_.subnets().RunAction(SubnetsView::kAdd);
  ExpectAlike("the subnet made while the page was refreshed");
  EXPECT_EQ(Column(page_.subnets(), 0), (std::vector<std::string>{"Server", "lab"}));
}

// Two subnets may hold ranges with the same bounds: the one removed, from its subnet's rows or
// from the root's, is the row's own, on the server as in the console.
TEST_F(NetworkBootPageWindow, ARemovedRangeIsItsOwnSubnetsWhenAnotherHasTheSameBounds) {
  // The two ranges differ in the gateway alone, so a removal that identified a range by its bounds
  // could take the wrong one.
  const auto range = [](std::uint32_t gateway) {
    return std::vector<std::pair<std::string, std::string>>{{"gateway", std::to_string(gateway)},
                                                            {"lower", std::to_string(kRangeLower)},
                                                            {"upper", std::to_string(kRangeUpper)},
                                                            {"permission", "1"}};
  };
  ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "lab"}, {"gateway", std::to_string(kLabGateway)}}));
  ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "office"}, {"gateway", std::to_string(kOfficeGateway)}}));
  // The lab range is made once and has to outlast both rounds; the office range is made again in
  // each round because the round before removed it.
  ASSERT_TRUE(Send("CreateIpRange", range(kLabGateway)));
  const struct {
    const char* subnetRow;  // the gateway text of the subnets' row selected; "" for the root
    int rangeRow;           // the office range's row among the ranges shown
  } cases[] = {{"10.0.0.1", 0}, {"", 1}};
  // With the office subnet selected its range is the only row, 0. With the root selected the lab
  // range comes first and the office range is row 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subnetRow);
    ASSERT_TRUE(Send("CreateIpRange", range(kOfficeGateway)));
    ShowPage();
    SelectRow(page_.subnets(), c.subnetRow);
    page_.ranges().list().SelectRow(c.rangeRow);
    // A wrong choice by the console would break the comparison with the service; a wrong choice
    // made alike on both sides is caught by the search for the lab's pool.
    page_.ranges().RunAction(IPRangesView::kRemove);
    ExpectAlike("the office range removed");
    EXPECT_NE(ServiceDocument().find("name='lab'><pool"), std::string::npos) << "the lab range stays";
  }
}

TEST_F(NetworkBootPageWindow, ALanguageSwitchRetranslatesThePanes) {
  ASSERT_TRUE(Send("CreateSubnetwork", {{"name", "lab"}, {"gateway", std::to_string(kLabGateway)}}));
  ShowPage();
  os::testing::TempFolder folder;
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // SetLanguage needs it.
  std::ofstream(folder.path() + "/Language_german.xml") << localization_testing::LanguageFile(
      "de-de", "Deutsch",
      {{"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_SUBNET_TB_TITLE", "Teilnetze"},
       {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_GATEWAY", "Gateway-Adresse"},
       {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_RANGES_TB_TITLE", "Bereiche"},
       {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_LOWER_COLUMN", "Untergrenze"},
       {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_HOSTS_TB_TITLE", "Reservierungen"},
       {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_HWADDR_COLUMN", "MAC-Adresse"},
       {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_SUBNETS_TREE_ROOT_NODE", "Server (de)"},
       {"IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_TB_ADD_BUTTON", "Neu"}});
  // Remembered before the folder is changed, because the way back to English needs it.
  const std::string english = GetConfigurationManager().GetLocalizationsFolder();
  ASSERT_TRUE(UseLocalizationsFolder(folder.path() + "/").SetLanguage("de-de"));
  // The panes take up the new language in this call, which also has to redo texts inside rows,
  // such as the server row's name.
  page_.Localize();
  // The texts are collected while German is active but compared only after English is back, so a
  // mismatch does not leave the other tests in German.
  const std::vector<std::string> shown = {
      page_.subnets().header().title(), page_.subnets().list().GetColumn(1)->caption,
      page_.ranges().header().title(),  page_.ranges().list().GetColumn(1)->caption,
      page_.hosts().header().title(),   page_.hosts().list().GetColumn(2)->caption,
      Column(page_.subnets(), 0).front(),
      page_.hosts().header().GetMarkupElement()->FindName("0_link")->GetText()};
  ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
  EXPECT_EQ(shown, (std::vector<std::string>{"Teilnetze", "Gateway-Adresse", "Bereiche", "Untergrenze", "Reservierungen",
                                             "MAC-Adresse", "Server (de)", "Neu"}));
  // A second switch shows that the texts are looked up anew and that the German ones do not stick.
  page_.Localize();
  EXPECT_EQ(page_.subnets().header().title(), "Sub-Networks");
  EXPECT_EQ(page_.hosts().list().GetColumn(2)->caption, "MAC Address");
}

}  // namespace
