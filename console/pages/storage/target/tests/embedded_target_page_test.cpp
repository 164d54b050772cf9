// The page of a target below a server's targets list, against the scripted control peer: its
// header with the target's name as text, the sessions tab's caption with the count, the
// initiators' icons by their names, the menu withheld from a mirror partner, the initiator of a
// sorted row, and a ban that sends the deny rule before the disconnect and reloads the tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/scripted_peer_connection.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/initiator.h"
#include "console/model/target.h"
#include "console/pages/controls/lv_tab_ctrl_ex.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/target/target_view_page.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/ui/app/skin.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

constexpr char kEmbeddedTarget[] = "iqn.2026-12.local.lumivane:embedded";
constexpr char kPartner[] = "iqn.2026-12.local.lumivane:partner-node";

// Gives each test its own scripted peer, connection, target and page. The target comes from a
// parsed server reply, while initiators and devices are added straight to the model, so a test
// must call SetItem after adding them for the page to show them.
class EmbeddedTargetPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    ConnectToScriptedPeer(peer_, host_);
    // A fatal assertion inside the helper ends only the helper, so SetUp has to stop by itself
    // before it uses a connection that was not made.
    if (HasFatalFailure()) return;
    controller_.SetMainFrame(&views_);
    SetFrontController(&controller_);
    connection_ = GetConnectionsStorage().FindConnection(host_);
    // The alias is escaped in the reply and becomes "disk <one> & two" once parsed; the header
    // test depends on those characters.
    connection_->SetTargets("<response><Target><TargetName>" + std::string(kEmbeddedTarget) +
                            "</TargetName><TargetAlias>disk &lt;one&gt; &amp; two</TargetAlias><TargetId>" +
                            kEmbeddedTarget + "</TargetId></Target></response>");
    target_ = connection_->FindTarget(kEmbeddedTarget);
    ASSERT_NE(target_.Get(), nullptr);
    item_ = GetSnapinsStorage().CreateTargetItem(connection_, target_);
    ASSERT_TRUE(page_.Create(&host_window_));
    page_.Move(ui::Rect::FromSize(0, 0, 900, 600));
    page_.Localize();
  }
  void TearDown() override {
    // The global pointer goes first, because controller_ is a member and dies with the fixture.
    SetFrontController(nullptr);
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }
  void AddInitiators(const std::vector<std::string>& names) {
    for (const std::string& name : names) target_->AddInitiator(SharedPtr<Initiator>(new Initiator(name)));
  }
  // A mirrored device of the target whose partners are `partner` and `second`.
  void AddMirrorWithPartner(const std::string& partner, const std::string& second = "") {
    // The device is not given a type; the partner names alone are what the icon and menu tests
    // need.
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceName", "mirror1");
    device->SetParameter("TargetName", kEmbeddedTarget);
    device->SetParameter("ha_partner_node1_target_name", partner);
    device->SetParameter("ha_partner_node2_target_name", second);
    target_->AddDevice(device);
  }
  // The index of the first line from `from` on that the peer received and that holds `text`;
  // -1 when none.
  int LineHolding(const std::string& text, int from = 0) const {
    const std::vector<std::string> lines = peer_.Lines();
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }
  // Clicks 20 pixels in from the row's left edge and at half its height, so the hit does not
  // depend on the row height. The page and its host must be visible and the sessions tab selected
  // before this is called.
  void RightClickRow(int row) {
    const ui::Rect rect = page_.initiators().GetRowRect(row);
    ui::testing::Click(page_.initiators(), {rect.left + 20, rect.top + rect.Height() / 2}, ui::testing::MouseButton::kRight);
  }

  ScriptedControlPeer peer_;
  HostID host_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
  SharedPtr<Connection> connection_;
  SharedPtr<Target> target_;
  SharedPtr<SnapinItem> item_;
  // Declared before page_, so the page is destroyed first and its parent window outlives it.
  controls_testing::HostWindow host_window_{900, 600};
  TargetViewPage page_;
};

TEST_F(EmbeddedTargetPage, TheHeaderShowsTheNameAsTextAndANullItemEmptyBrackets) {
  page_.SetItem(item_, {}, false);
  const std::string header = page_.header().GetMarkupText();
  // The header is markup, so the alias must appear escaped again. Unescaped, "<one>" would be read
  // as an element.
  EXPECT_NE(header.find("[ disk &lt;one&gt; &amp; two ]"), std::string::npos) << header;
  EXPECT_NE(header.find("res://#133"), std::string::npos);
  // A null item after a real one must clear everything the first one left: the name between the
  // brackets, the sessions and the permissions.
  page_.SetItem({}, {}, false);
  EXPECT_NE(page_.header().GetMarkupText().find("> [  ]</TextBlock>"), std::string::npos) << page_.header().GetMarkupText();
  EXPECT_EQ(page_.initiators().GetRowCount(), 0);
  EXPECT_EQ(page_.initiators().GetInitiatorCount(), 0);
  EXPECT_EQ(page_.permissions().GetRowCount(), 0);
}

TEST_F(EmbeddedTargetPage, LocalizeBeforeTheTabsExistChangesNoCaption) {
  // Create is not called on this page, so it has no tabs to caption. Localize has to cope with
  // that without adding one.
  TargetViewPage unmade;
  unmade.Localize();
  EXPECT_EQ(unmade.tabs().GetItemCount(), 0);
  EXPECT_EQ(unmade.tabs().GetItemText(TargetViewPage::kDevicesTab), "");
}

TEST_F(EmbeddedTargetPage, TheSessionsTabCountsTheTargetsInitiators) {
  // The count appears in brackets only when it is above zero: no initiators leave the bare
  // caption, one gives "(1)".
  const struct {
    int initiators;
    const char* caption;
  } cases[] = {{0, "iSCSI Sessions"}, {1, "iSCSI Sessions (1)"}, {5, "iSCSI Sessions (5)"}};
  for (const auto& c : cases) {
    // The cases share one target, so the initiators of the case before must go; otherwise the
    // third case would count 6 instead of 5.
    target_->GetInitiators()->clear();
    for (int i = 0; i < c.initiators; ++i) AddInitiators({"iqn.2026-12.local.lumivane:host" + std::to_string(i)});
    page_.SetItem(item_, {}, false);
    EXPECT_EQ(page_.tabs().GetItemText(TargetViewPage::kInitiatorsTab), c.caption) << c.initiators;
    EXPECT_EQ(page_.initiators().GetRowCount(), c.initiators);
  }
  // The other two captions carry no count, whatever the number of initiators.
  EXPECT_EQ(page_.tabs().GetItemText(TargetViewPage::kDevicesTab), "Devices");
  EXPECT_EQ(page_.tabs().GetItemText(TargetViewPage::kPermissionsTab), "CHAP Permissions");
  EXPECT_EQ(page_.initiators().GetColumn(0)->caption, "Initiator Name");
  page_.tabs().SetCurSel(TargetViewPage::kInitiatorsTab);
  page_.Show(true);
  host_window_.Show(true);
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_window_, ui::testing::ScreenshotPath("storage_pages", "embedded_target_sessions")));
}

TEST_F(EmbeddedTargetPage, InitiatorsShowTheIconsOfTheirNames) {
  // The second partner's name itself starts with a vendor fragment. This separates the two rules:
  // the fragment at position 0 is passed over, and the partner rule then gives 279.
  AddMirrorWithPartner(kPartner, ".microsoft.partner");
  // The order matters, because row n is compared with case n below. The rows are expected in the
  // order in which the initiators were added.
  const struct {
    std::string name;
    uint32_t icon;
  } cases[] = {
      {"iqn.1991-05.com.microsoft:host1", 277},
      {"iqn.2008-08.com.dravolin:host2", 278},
      // At position 0 a fragment does not count: the later rules decide.
      {".dravolin-first", 277},
      {".microsoft.partner", 279},
      {"IQN.2026-12.LOCAL.LUMIVANE:PARTNER-NODE", 279},  // the partner's name in other capitals
      {"iqn.1998-01.com.vmware:esx-host", 277},
      {"iqn.2026-12.local.lumivane:other", 277},
  };
  std::vector<std::string> names;
  for (const auto& c : cases) names.push_back(c.name);
  AddInitiators(names);
  page_.SetItem(item_, {}, false);
  // Fatal, because the loop indexes cases by row and would run past its end if the list held more
  // rows.
  ASSERT_EQ(page_.initiators().GetRowCount(), static_cast<int>(std::size(cases)));
  for (int row = 0; row < page_.initiators().GetRowCount(); ++row) {
    const ui::ReportRecordItem* cell = page_.initiators().GetRow(row)->record->GetItem(0);
    EXPECT_EQ(cell->icon, cases[row].icon) << cell->text;
  }
}

TEST_F(EmbeddedTargetPage, AMirrorPartnerGetsNoMenuAndASortedRowKeepsItsInitiator) {
  AddMirrorWithPartner(kPartner);
  // The partner stands between two ordinary initiators and in capitals, so the test also covers
  // the comparison that ignores case and a row that is neither first nor last.
  AddInitiators({"iqn.2026-12.local.lumivane:alpha", "IQN.2026-12.LOCAL.LUMIVANE:PARTNER-NODE",
                 "iqn.2026-12.local.lumivane:zulu"});
  page_.SetItem(item_, {}, false);
  page_.tabs().SetCurSel(TargetViewPage::kInitiatorsTab);
  page_.Show(true);
  host_window_.Show(true);
  {
    // The inner block ends this script before the second one below is made, so each sees only the
    // menus of its own click.
    ui::testing::ModalScript script;
    RightClickRow(1);
    EXPECT_TRUE(script.menus_shown().empty()) << "the partner's row offers no menu";
    EXPECT_FALSE(page_.initiators().OffersMenu(1));
  }
  // Sorted the other way round by the header: the selected row's initiator is the one it shows.
  page_.initiators().SetSortOrder({{0, false}});
  // The initiators were added as alpha, partner, zulu; in descending order zulu moves from row 2
  // to row 0. A lookup by the order of adding would return alpha here.
  page_.initiators().SelectRow(0);
  ASSERT_NE(page_.initiators().GetSelectedInitiator().Get(), nullptr);
  EXPECT_EQ(page_.initiators().GetSelectedInitiator()->GetName(), "iqn.2026-12.local.lumivane:zulu");
  EXPECT_EQ(page_.initiators().GetRow(0)->record->GetItem(0)->text, "iqn.2026-12.local.lumivane:zulu");
  // Another right click on empty space below the rows opens nothing either.
  ui::testing::ModalScript script;
  // With three rows, a point 500 pixels down is well below the last one.
  ui::testing::Click(page_.initiators(), {20, 500}, ui::testing::MouseButton::kRight);
  EXPECT_TRUE(script.menus_shown().empty());
}

TEST_F(EmbeddedTargetPage, ABanSendsTheDenyRuleBeforeTheDisconnectAndReloadsTheTabs) {
  AddInitiators({"iqn.2026-12.local.lumivane:banned"});
  // The replies are set before anything is clicked, because the ban sends its commands as soon as
  // the menu answers.
  peer_.Reply(Match::kPrefix, "acl", ControlReply::Ok());
  peer_.Reply(Match::kPrefix, "disconnect", ControlReply::Ok());
  // The target's sessions read again list none.
  peer_.Reply(Match::kPrefix, "list -what:\"targetstatistic\"", ControlReply::Ok());
  page_.SetItem(item_, {}, false);
  page_.tabs().SetCurSel(TargetViewPage::kInitiatorsTab);
  page_.Show(true);
  host_window_.Show(true);
  // Checked first, so that the caption without a count at the end proves a reload and not a list
  // that was empty from the start.
  ASSERT_EQ(page_.tabs().GetItemText(TargetViewPage::kInitiatorsTab), "iSCSI Sessions (1)");
  ui::testing::ModalScript script;
  // Queued before the click, since the menu opens while the click is being handled.
  script.AnswerMenu(InitiatorsListCtrl::kBanCommand);
  RightClickRow(0);
  ASSERT_EQ(script.menus_shown().size(), 1u);
  EXPECT_EQ(script.menus_shown()[0], std::vector<std::string>{"Disconnect and ban Initiator"});
  const int rule = LineHolding("Ban initiator");
  const int disconnect = LineHolding("disconnect -targetID:");
  // Both are fatal: -1 means the line was not sent, and the index is used below to read the peer's
  // lines.
  ASSERT_GE(rule, 0);
  ASSERT_GE(disconnect, 0);
  // An initiator that is cut off before the rule stands could log in again at once.
  EXPECT_LT(rule, disconnect) << "the rule goes first";
  EXPECT_NE(peer_.Lines()[static_cast<size_t>(rule)].find("iqn.2026-12.local.lumivane:banned"), std::string::npos);
  EXPECT_NE(peer_.Lines()[static_cast<size_t>(rule)].find(kEmbeddedTarget), std::string::npos);
  // The search starts at the disconnect, so an earlier reading of the rules does not count. When
  // no later line is found the result is -1, which fails the comparison as well.
  EXPECT_GT(LineHolding("acl -cmd:list", disconnect), disconnect) << "the rules read again after the disconnect";
  EXPECT_GT(LineHolding("targetstatistic", disconnect), disconnect) << "the sessions read again";
  // The re-read list holds no sessions, so the count goes from the caption together with the row.
  EXPECT_EQ(page_.tabs().GetItemText(TargetViewPage::kInitiatorsTab), "iSCSI Sessions") << "the tabs reloaded";
  EXPECT_EQ(page_.initiators().GetRowCount(), 0);
}

// The page's tabs wear the storage pages' look: tabs 6 pixels lower than those of the tab
// control's own padding (2 above the caption, none below, against 4 and 4), and the strip behind them in the window
// colour, a loaded skin's when it gives one.
TEST_F(EmbeddedTargetPage, TheTabsWearTheStoragePagesLookInTheWindowColourOfTheSkin) {
  page_.SetItem(item_, {}, false);
  ui::ProcessPendingMessages();
  // A tab control of the layer's own padding, given before its window exists as the page's is.
  ui::TabControl plain;
  // Default metrics stand for the control's own padding, against which the page's tabs are
  // measured.
  plain.SetMetrics(ui::TabMetrics());
  ASSERT_TRUE(plain.Create(&host_window_, 4711, "", ui::Rect::FromSize(0, 600, 400, 90)));
  // The same caption as the page's first tab, so that the text height is equal on both sides and
  // only the padding can differ.
  plain.InsertItem(0, page_.tabs().GetItemText(0));
  ui::ProcessPendingMessages();
  ui::TabControl& tabs = page_.tabs();
  ASSERT_GE(tabs.GetItemCount(), 2);
  // The padding adds 4 + 4 = 8 to the caption in the plain control and 2 + 0 = 2 in the page's,
  // hence the 6.
  EXPECT_EQ(tabs.GetItemRect(0).Height(), plain.GetItemRect(0).Height() - 6);
  // Reads a point 20 pixels right of the rightmost tab and 3 below the tabs' top, where only the
  // strip is painted. The control must therefore be wider than its tabs by more than 20 pixels,
  // and already painted.
  const auto stripPixel = [](ui::TabControl& control) {
    int right = 0;
    for (int i = 0; i < control.GetItemCount(); ++i) right = std::max(right, control.GetItemRect(i).right);
    return ui::testing::PixelAt(control, {right + 20, control.GetItemRect(0).top + 3});
  };
  EXPECT_EQ(stripPixel(tabs), ui::WindowColor());
  EXPECT_TRUE(ui::testing::SaveScreenshot(page_, controls_testing::ScreenshotPath("storage_tabs", "pages")));

  os::testing::TempFolder folder;
  const std::string skin = folder.path() + "/Sand.cjstyles";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the skin is loaded from it.
  std::ofstream(skin, std::ios::binary) << "<visualStyle><colors><color name='Base' value='#f0e0c0'/></colors></visualStyle>";
  ASSERT_TRUE(ui::LoadSkin(skin));
  CLVTabCtrlEx skinned;
  // The result is kept and asserted only after UnloadSkin. A fatal assertion here would leave the
  // skin loaded for the tests that follow.
  const bool created = skinned.Create(&host_window_, 4712, "", ui::Rect::FromSize(400, 600, 400, 90));
  skinned.InsertItem(0, "Devices");
  ui::ProcessPendingMessages();
  // The pixel is taken while the skin is still loaded, and compared after it is gone.
  const ui::Color sand = stripPixel(skinned);
  ui::UnloadSkin();
  ASSERT_TRUE(created);
  EXPECT_EQ(sand, (ui::Color{0xf0, 0xe0, 0xc0})) << "the skin's window colour";
}

}  // namespace
