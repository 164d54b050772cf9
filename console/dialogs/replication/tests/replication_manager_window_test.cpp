// The replication manager in a real window under the offscreen platform, against the scripted
// peer for what no node gives: rows and properties of partners in every state (a partner that is
// down, a witness, one synchronising, texts that hold markup), the placeholder row alone with
// its link, clicks and menus, the focus kept by target name, a changed reply shown within one
// poll on the manual clock, replies that lack elements, and the refusals of a removal and of a
// rule. Clicks, keys and menus are given as a user gives them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/dialogs/replication/control_list_record.h"
#include "console/dialogs/replication/partner_refresh.h"
#include "console/dialogs/replication/replication_list_ctrl.h"
#include "console/controller/tests/scripted_server.h"
#include "console/dialogs/replication/replication_dialog_templates.h"
#include "console/dialogs/replication/tests/manager_over_peer.h"
#include "console/dialogs/replication/tests/markup_links.h"
#include "console/pages/controls/markup_static.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/xml/node_list.h"
#include "console/model/reply_response.h"
#include "console/controller/operations/partners/partner_connection_rules.h"
#include "console/model/acl_rule.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/loopback_block.h"

namespace {

using namespace manager_testing;
using device_info_xml::Document;
using device_info_xml::Node;

Node Partner(const std::string& target, device_info_xml::Texts texts = {}) {
  Node node;
  node.texts = std::move(texts);
  node.texts["target_name"] = target;
  // A partner server where nothing answers, on the test's own loopback block.
  if (node.texts.count("host_name") == 0) node.texts["host_name"] = test_support::LoopbackBlock::Address(9);
  return node;
}

class ReplicationManagerWindow : public ManagerOverPeer {
 protected:
  void SetUp() override {
    ManagerOverPeer::SetUp();
    // No partner answers at these addresses: the rules of the partners are not written.
    AnswerInterfaces(ControlReply::Ok());
  }
  // Runs the manager; `act` works on it while it shows, then it is closed.
  void RunManager(const std::function<void(ReplicationManagerDialog&)>& act) {
    script_.AnswerDialog([&](ui::Dialog& shown) {
      auto& manager = dynamic_cast<ReplicationManagerDialog&>(shown);
      act(manager);
      if (manager.IsCreated()) manager.EndDialog(ui::id::kCancel);
    });
    ReplicationManagerDialog(host_, &device_).DoModal();
  }
  static std::string RowMarkup(ReplicationManagerDialog& manager, int row) {
    const ControlListRecord* record = manager.GetList()->RecordAt(row);
    return record == nullptr ? "<no row>" : record->GetItem(0)->markup;
  }
  static std::vector<std::string> RowTargets(ReplicationManagerDialog& manager) {
    std::vector<std::string> targets;
    for (int row = 0; row < manager.GetList()->GetRowCount(); ++row) {
      targets.push_back(manager.GetList()->RecordAt(row)->GetText(0));
    }
    return targets;
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // The list point of a row's centre, in the list's client pixels.
  static ui::Point RowPoint(ReplicationManagerDialog& manager, int row) {
    manager.GetList()->EnsureVisible(row);
    const ui::Rect rect = manager.GetList()->GetRowRect(row);
    return {rect.right - 20, (rect.top + rect.bottom) / 2};
  }
  static std::string FocusedTarget(ReplicationManagerDialog& manager) {
    const ControlListRecord* record = manager.GetList()->RecordAt(manager.GetList()->GetFocusedRow());
    return record == nullptr ? "<none>" : record->GetText(0);
  }
  // The point of the link of `tag` in the row's markup, in the list's client pixels: the rows'
  // markup is laid out in the list's view, whose first row starts where the rows do.
  static ui::Point LinkPoint(ReplicationListCtrl& list, int row, const std::string& tag) {
    const std::string markup = list.RecordAt(row)->GetItem(0)->markup;
    EXPECT_TRUE(ui::testing::PumpUntil([&] {
      ui::markup::MarkupDocument* document = list.MarkupFor(markup);
      ui::markup::Element* link =
          document == nullptr ? nullptr : partner_channels_testing::FindTagged(document->root(), "Hyperlink", tag);
      return link != nullptr && !link->parent()->bounds().IsEmpty();
    }));
    const ui::Rect text =
        partner_channels_testing::FindTagged(list.MarkupFor(markup)->root(), "Hyperlink", tag)->parent()->bounds();
    const ui::Rect first = list.GetRowRect(0);
    return {first.left + text.left + 6, first.top + (text.top + text.bottom) / 2};
  }
  // A point of the tool bar's first button, Refresh, in the bar's client pixels.
  static ui::Point RefreshButtonPoint(ReplicationManagerDialog& manager) {
    EXPECT_EQ(manager.GetToolBar()->GetControlId(0), ReplicationManagerDialog::kRefreshCommand);
    return {30, manager.GetToolBar()->GetClientSize().height / 2};
  }
  // How many Add Replica runs were asked for: each one of the test below stops at its first
  // check, a value that holds ";", with its message.
  size_t AddsAsked() const {
    size_t count = 0;
    for (const auto& shown : script_.task_dialogs_shown()) count += Has(shown.content, "holds a \";\"") ? 1 : 0;
    return count;
  }
};

TEST_F(ReplicationManagerWindow, RowsShowEachPartnersStateAndThePaneThePropertiesOfTheFocusedOne) {
  Node down = Partner("iqn.down", {{"is_exist_sync_valid_connection", "NO"}, {"sync_status", "1"}, {"node_type", "1"},
                                   {"node_priority", "7"}});
  down.sync = {{"10.2.0.2", "3260", "yes"}};
  down.heartbeat = {{"10.1.0.2", "3261", "no"}, {"10.1.0.9", "3260", ""}};
  const Node witness = Partner("iqn.witness", {{"node_type", "8"}, {"sync_status", "3"}, {"node_priority", "0"}});
  const Node syncing = Partner("iqn.syncing", {{"sync_status", "2"}, {"sync_percent", "40"}, {"node_type", "2"}});
  const Node marked = Partner("iqn.<b>&\"q'", {{"host_name", "h\"<i>"}, {"node_type", "3"}});
  AnswerDeviceInfo(Document({}, {down, witness, syncing, marked}));
  RunManager([&](ReplicationManagerDialog& manager) {
    EXPECT_EQ(manager.GetText(), "Replication Manager for mirror1");
    ASSERT_EQ(RowTargets(manager), (std::vector<std::string>{"iqn.down", "iqn.witness", "iqn.syncing", "iqn.<b>&\"q'"}));
    const std::string first = RowMarkup(manager, 0);
    EXPECT_TRUE(Has(first, "Connection Status Down")) << first;
    EXPECT_TRUE(Has(first, "Source ='31887'")) << first;
    EXPECT_TRUE(Has(first, "Synchronization Status Synchronized")) << first;
    EXPECT_TRUE(Has(first, "Mode Synchronous")) << first;
    const std::string witnessRow = RowMarkup(manager, 1);
    EXPECT_TRUE(Has(witnessRow, "Connection Status Active") && Has(witnessRow, "Mode Witness")) << witnessRow;
    EXPECT_FALSE(Has(witnessRow, "Synchronization Status")) << "a witness row has two state lines";
    EXPECT_TRUE(Has(witnessRow, "Source ='33949'"));
    EXPECT_TRUE(Has(RowMarkup(manager, 2), "Synchronization Status Synchronizing"));
    const std::string markedRow = RowMarkup(manager, 3);
    EXPECT_TRUE(Has(markedRow, "iqn.&lt;b&gt;&amp;&quot;q&apos;")) << markedRow;
    EXPECT_TRUE(Has(markedRow, "Mode Unknown"));
    EXPECT_FALSE(manager.HasSelectedPartner()) << "no row had the focus before";
    EXPECT_FALSE(manager.GetToolBar()->IsControlEnabled(ReplicationManagerDialog::kRemoveReplicaCommand));

    // A click on a row shows its node in the pane.
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 0));
    EXPECT_TRUE(manager.HasSelectedPartner());
    EXPECT_TRUE(manager.GetToolBar()->IsControlEnabled(ReplicationManagerDialog::kRemoveReplicaCommand));
    std::string pane = manager.GetPropertiesPane()->GetMarkupText();
    EXPECT_TRUE(Has(pane, ">" + test_support::LoopbackBlock::Address(9) + "<")) << pane;
    EXPECT_TRUE(Has(pane, ">8</TextBlock>")) << "priority 7 shows 8: " << pane;
    EXPECT_TRUE(Has(pane, "10.2.0.2:3260 <Image Margin = '0,-5,0,0' Source='res://#33398' ToolTip='Connection is active' />"))
        << pane;
    EXPECT_TRUE(Has(pane, "10.1.0.2:3261 <Image Margin = '0,-5,0,0' Source='res://#33399' ToolTip='Connection is down' />"))
        << "a synchronous node shows its heartbeat channels: " << pane;
    EXPECT_FALSE(Has(pane, "10.1.0.9")) << "a channel without its valid text is left out";
    EXPECT_EQ(ui::GetWindowIcon(manager, ui::WindowIconSize::kSmall).size(), (ui::Size{16, 16})) << "icon 33966";
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return manager.GetPropertiesPane()->HasFocus(); }))
        << "the window's focus goes on to the properties pane";
    EXPECT_TRUE(ui::testing::SaveScreenshot(manager, ui::testing::ScreenshotPath("dialogs", "replication_manager_states")));

    // A row's menu offers its removal; Refresh reads the server again.
    script_.AnswerMenu(ReplicationManagerDialog::kRefreshCommand);
    const size_t asked = Sent(DeviceInfoLine());
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 1), ui::testing::MouseButton::kRight);
    ASSERT_EQ(script_.menus_shown().size(), 1u);
    const std::vector<std::string>& menu = script_.menus_shown()[0];
    EXPECT_EQ(menu.front(), "Add Replica");
    EXPECT_EQ(menu[1], "Remove Replica");
    EXPECT_EQ(menu.back(), "Refresh");
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return Sent(DeviceInfoLine()) > asked; }));
    EXPECT_EQ(FocusedTarget(manager), "iqn.witness") << "the right-clicked row, kept over the refresh";
    pane = manager.GetPropertiesPane()->GetMarkupText();
    EXPECT_TRUE(Has(pane, ">First<")) << pane;
    EXPECT_FALSE(Has(pane, "Synchronization Status")) << "a witness has no synchronisation status line";
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 2));
    pane = manager.GetPropertiesPane()->GetMarkupText();
    EXPECT_TRUE(Has(pane, "Width='40'")) << "the progress bar of a partner synchronising: " << pane;
    EXPECT_FALSE(Has(pane, "Heartbeat Channel")) << "an asynchronous node shows no heartbeat line";
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 3));
    pane = manager.GetPropertiesPane()->GetMarkupText();
    EXPECT_TRUE(Has(pane, ">h&quot;&lt;i&gt;<")) << pane;
    EXPECT_FALSE(Has(pane, "<i>")) << "no server text makes an element";
  });
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(ReplicationManagerWindow, WithoutPartnersOnlyThePlaceholderShowsAndItsLinkAsksForAReplica) {
  AnswerDeviceInfo(Document({{"host_name", "node;1"}}, {}));
  CaptureLog();
  RunManager([&](ReplicationManagerDialog& manager) {
    ReplicationListCtrl& list = *manager.GetList();
    ASSERT_EQ(list.GetRowCount(), 1);
    ASSERT_TRUE(list.RecordAt(0)->IsPlaceholder());
    EXPECT_TRUE(Has(RowMarkup(manager, 0), "Click to add replication partner"));
    EXPECT_FALSE(manager.HasSelectedPartner());
    EXPECT_FALSE(manager.GetToolBar()->IsControlEnabled(ReplicationManagerDialog::kRemoveReplicaCommand));
    EXPECT_TRUE(manager.GetToolBar()->IsControlEnabled(ReplicationManagerDialog::kAddReplicaCommand));
    std::string pane = manager.GetPropertiesPane()->GetMarkupText();
    EXPECT_TRUE(Has(pane, "Host Name") && Has(pane, "Target Name")) << "the labels with empty values: " << pane;
    EXPECT_TRUE(ui::testing::SaveScreenshot(manager, ui::testing::ScreenshotPath("dialogs", "replication_manager_empty")));

    // Either button on the placeholder selects nothing and opens no menu; Delete does nothing.
    ui::testing::Click(list, {RowPoint(manager, 0).x - 200, RowPoint(manager, 0).y + 20});
    ui::testing::Click(list, {RowPoint(manager, 0).x - 200, RowPoint(manager, 0).y + 20}, ui::testing::MouseButton::kRight);
    EXPECT_TRUE(list.GetSelectedRows().empty());
    EXPECT_TRUE(script_.menus_shown().empty());
    ui::testing::PressKey(list, ui::testing::Key::kDelete);
    ui::testing::PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(script_.task_dialogs_shown().empty()) << "no removal question";

    // The link asks for a replica, so does Insert; the menu below the rows offers Add and
    // Refresh only.
    for (int add = 0; add < 3; ++add) script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    ui::testing::Click(list, LinkPoint(list, 0, ControlListRecord::kAddPartnerTag));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return AddsAsked() == 1; }));
    EXPECT_TRUE(list.GetSelectedRows().empty());
    ui::testing::PressKey(list, ui::testing::Key::kInsert);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return AddsAsked() == 2; }));
    const ui::Rect below = list.GetRowRect(0);
    script_.AnswerMenu(ReplicationManagerDialog::kAddReplicaCommand);
    ui::testing::Click(list, {below.left + 30, below.bottom + 40}, ui::testing::MouseButton::kRight);
    ASSERT_EQ(script_.menus_shown().size(), 1u);
    EXPECT_EQ(script_.menus_shown()[0], (std::vector<std::string>{"Add Replica", "Refresh"}));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return AddsAsked() == 3; })) << "the menu's choice runs once";
    ui::testing::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(AddsAsked(), 3u);
  });
  Log();
  EXPECT_EQ(script_.unanswered(), 0);
}


// A device a replica turns into a mirrored one is checked for client sessions at the opening:
// its target's initiators, read afresh, give the warning once; a mirrored device is not checked.
TEST_F(ReplicationManagerWindow, APlainDeviceWithClientSessionsWarnsOnceAtTheOpening) {
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &reply, kLocalTarget, "local-alias", false, "", 0), 0);
  AnswerDeviceInfo("<response code=\"200\" ext_code=\"0\"/>");
  const struct {
    const char* type;
    bool session;
    bool warned;
  } cases[] = {{"Vorlanset", true, true}, {"VORLANSET", false, false}, {"RamDrive", true, true},
               {"Duplane", true, false}};
  for (const auto& c : cases) {
    ListDevices({{{"DeviceName", kDeviceName}, {"DeviceId", kDeviceId}, {"DeviceType", c.type},
                  {"TargetName", kLocalTarget}}});
    ControlReply statistic = ControlReply::Ok();
    if (c.session) statistic.Field("InitiatorName", "iqn.2026-12.local.lumivane:client");
    peer().Reply(Match::kPrefix, "list -what:\"targetstatistic\"", statistic);
    const size_t asked = Sent("list -what:\"targetstatistic\"");
    ui::testing::ModalScript script;
    if (c.warned) script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    script.AnswerDialog([](ui::Dialog& shown) { shown.EndDialog(ui::id::kCancel); });
    ReplicationManagerDialog(host_, &device_).DoModal();
    EXPECT_EQ(script.task_dialogs_shown().size(), c.warned ? 1u : 0u) << c.type;
    if (c.warned) {
      EXPECT_EQ(script.task_dialogs_shown()[0].content,
                "Current device has client iSCSI connections. Client will be disconnected for a short moment during "
                "creation of replica.");
    }
    EXPECT_EQ(Sent("list -what:\"targetstatistic\"") - asked, std::string(c.type) == "Duplane" ? 0u : 1u) << c.type;
  }
}

// A server that names a thousand and more partners (near what a reply may hold) gets them all
// shown, their control addresses read from one reply.
TEST_F(ReplicationManagerWindow, AReplyNamingOverAThousandPartnersIsShownWhole) {
  constexpr int kPartners = 1500;
  std::vector<Node> partners;
  ControlReply interfaces = ControlReply::Ok();
  for (int i = 1; i <= kPartners; ++i) {
    const std::string n = std::to_string(i);
    partners.push_back(Partner("iqn.p" + n));
    interfaces.Field("PartnerNodePort" + n, std::to_string(4000 + i)).Field("PartnerNodeNetInterfaces" + n, "10.9.0." + n);
  }
  AnswerDeviceInfo(Document({}, partners));
  AnswerInterfaces(interfaces);
  RunManager([&](ReplicationManagerDialog& manager) {
    EXPECT_EQ(manager.GetList()->GetRowCount(), kPartners);
    EXPECT_EQ(manager.GetNodesDescription().GetControlPort(std::to_string(kPartners + 1)), std::to_string(4000 + kPartners));
    ui::testing::Click(*manager.GetList(), RowPoint(manager, kPartners - 1));
    EXPECT_EQ(FocusedTarget(manager), "iqn.p" + std::to_string(kPartners));
  });
}

// The refresh on the manual clock: each pause of the background refresh passes only when the
// test moves the clock.
class ReplicationManagerRefresh : public ReplicationManagerWindow {
 protected:
  // Lets the thread's next poll run and waits until the window has shown it.
  void NextPoll(ReplicationManagerDialog& manager) {
    os::Event& refreshed = manager.GetRefresh().refreshed();
    refreshed.Reset();
    clock_.AwaitBlockedWaiters(1);
    clock_.Advance(PartnerRefresh::kPollMs);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return refreshed.IsSet(); }));
  }
  // The first poll, which comes at once after the opening.
  void FirstPoll(ReplicationManagerDialog& manager) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return manager.GetRefresh().refreshed().IsSet(); }));
  }
  os::ManualClock clock_;
  os::ScopedClockOverride override_{clock_};
};

TEST_F(ReplicationManagerRefresh, AChangedReplyShowsWithinOnePollWithTheFocusKeptByTargetName) {
  AnswerDeviceInfo(Document({}, {Partner("iqn.a"), Partner("iqn.b"), Partner("iqn.c")}));
  RunManager([&](ReplicationManagerDialog& manager) {
    FirstPoll(manager);
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 1));
    ASSERT_EQ(FocusedTarget(manager), "iqn.b");

    // A new partner before the focused one, which is now out of step.
    AnswerDeviceInfo(Document({}, {Partner("iqn.new"), Partner("iqn.a"), Partner("iqn.b", {{"sync_status", "3"}})}));
    const size_t polls = Sent(DeviceInfoLine());
    NextPoll(manager);
    EXPECT_EQ(Sent(DeviceInfoLine()), polls + 1) << "one poll";
    EXPECT_EQ(RowTargets(manager), (std::vector<std::string>{"iqn.new", "iqn.a", "iqn.b"}));
    EXPECT_EQ(FocusedTarget(manager), "iqn.b");
    EXPECT_TRUE(manager.HasSelectedPartner());
    EXPECT_TRUE(Has(RowMarkup(manager, 2), "Not synchronized"));

    // A device part that lacks an element leaves the rows; a partner that lacks one is left out.
    AnswerDeviceInfo(Document({}, {Partner("iqn.x")}, {"host_name"}));
    NextPoll(manager);
    EXPECT_EQ(RowTargets(manager), (std::vector<std::string>{"iqn.new", "iqn.a", "iqn.b"}));
    Node broken = Partner("iqn.b");
    broken.without.insert("auth_chap_password");
    AnswerDeviceInfo(Document({}, {Partner("iqn.new"), broken, Partner("iqn.a")}));
    NextPoll(manager);
    EXPECT_EQ(RowTargets(manager), (std::vector<std::string>{"iqn.new", "iqn.a"}));
    EXPECT_EQ(FocusedTarget(manager), "iqn.new") << "the focused target gone: the first row";

    // Two partners of one target: the later keeps the focus.
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 1));
    AnswerDeviceInfo(Document({}, {Partner("iqn.a", {{"host_name", "h1"}}), Partner("iqn.z"),
                                   Partner("iqn.a", {{"host_name", "h2"}})}));
    NextPoll(manager);
    EXPECT_EQ(manager.GetList()->GetFocusedRow(), 2);

    // While paused the polls ask nothing; Refresh asks at once.
    manager.PauseRefresh(true);
    const size_t paused = Sent(DeviceInfoLine());
    clock_.AwaitBlockedWaiters(1);
    clock_.Advance(PartnerRefresh::kPollMs);
    clock_.AwaitBlockedWaiters(1);
    EXPECT_EQ(Sent(DeviceInfoLine()), paused);
    AnswerDeviceInfo(Document({}, {}));
    ui::testing::Click(*manager.GetToolBar(), RefreshButtonPoint(manager));
    EXPECT_EQ(Sent(DeviceInfoLine()), paused + 1);
    ASSERT_EQ(manager.GetList()->GetRowCount(), 1);
    EXPECT_TRUE(manager.GetList()->RecordAt(0)->IsPlaceholder());
    manager.PauseRefresh(false);
  });
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(ReplicationManagerRefresh, ALostServerIsReportedOnceAndTheManagerCloses) {
  AnswerDeviceInfo(Document({}, {Partner("iqn.a")}));
  ui::testing::TaskDialogAnswer close;
  close.before = [](ui::TaskDialog& dialog) { dialog.Close(ui::id::kCancel); };
  script_.AnswerTaskDialog(close);
  RunManager([&](ReplicationManagerDialog& manager) {
    FirstPoll(manager);
    peer().CloseAt(Match::kExact, DeviceInfoLine(), Sent(DeviceInfoLine()) + 1);
    clock_.AwaitBlockedWaiters(1);
    clock_.Advance(PartnerRefresh::kPollMs);
    // The console closes its server windows when the server is lost.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return manager.result() == ui::id::kCancel; }));
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_TRUE(Has(script_.task_dialogs_shown()[0].content, "has been lost")) << script_.task_dialogs_shown()[0].content;
}

// The access rules as the server lists them ("getACL"): name, destination, sources.
std::vector<std::string> ListedRules(const HostID& server) {
  CLVResponse reply;
  EXPECT_EQ(LumivaneFacade::GetACL(server, &reply, 0), 0);
  xml::XmlDocument document;
  const xml::XmlNodeList records = ResponseOf(document, reply.GetXmlText()).GetChildren("ACLRule");
  std::vector<std::string> rules;
  for (int i = 0; i < records.GetCount(); ++i) {
    const xml::XmlElement record = records.GetItem(i);
    rules.push_back(record.GetChildText("name", "") + " | " + record.GetChildText("destination", "") + " | " +
                    record.GetChildText("source", ""));
  }
  return rules;
}

class ReplicationManagerRemoval : public ReplicationManagerRefresh {
 protected:
  void SetUp() override {
    ReplicationManagerRefresh::SetUp();
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &reply, kLocalTarget, "local-alias", false, "", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    // The local server's old rule, which admits every partner.
    ASSERT_TRUE(controller_.AddACLRule(host_, PartnerConnectionRule("local-alias partner connection", kLocalTarget,
                                                                     {"iqn.a", "iqn.b", "iqn.c"})));
    AnswerDeviceInfo(Document({}, {Partner("iqn.a"), Partner("iqn.b", {{"is_exist_sync_valid_connection", "no"}}),
                                   Partner("iqn.c")}));
    peer().Reply(Match::kPrefix, std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner:",
                 ControlReply::Ok().Field("login", "once").Field("password", "0123456789ab"));
  }
  static std::string RemovePrefix() { return std::string("control ") + kDeviceId + " -RemovePartner:"; }
  std::string RemoveLine(const std::string& names) const {
    return std::string("control ") + kDeviceId + " -RemovePartner:\"" + names + "\"";
  }
  // Selects the row and asks for its removal with Delete.
  void RemoveRow(ReplicationManagerDialog& manager, int row) {
    ui::testing::Click(*manager.GetList(), RowPoint(manager, row));
    ui::testing::PressKey(*manager.GetList(), ui::testing::Key::kDelete);
  }
  // Lets the wait for the next refresh end with the thread's next poll.
  void AnswerWaitWithNextPoll() {
    script_.AnswerDialog([this](ui::Dialog&) {
      clock_.AwaitBlockedWaiters(2);  // the wait's worker and the refresh's pause
      clock_.Advance(PartnerRefresh::kPollMs);
    });
  }
  const std::string oldRule_ = std::string("local-alias partner connection | ") + kLocalTarget + " | iqn.a|iqn.b|iqn.c";
};

TEST_F(ReplicationManagerRemoval, TheSelectedAndTheDownPartnersGoAfterBothQuestionsAndTheLocalRuleAdmitsTheRest) {
  RunManager([&](ReplicationManagerDialog& manager) {
    FirstPoll(manager);
    // No to the first question, then to the second: nothing is sent.
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
    RemoveRow(manager, 0);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return script_.task_dialogs_shown().size() == 1; }));
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
    RemoveRow(manager, 0);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return script_.task_dialogs_shown().size() == 3; }));
    EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Do you want to remove selected Partner Nodes?");
    EXPECT_EQ(script_.task_dialogs_shown()[2].content,
              "Some Partner Nodes are inaccessible and would be deleted, do you want to continue?");
    EXPECT_EQ(script_.task_dialogs_shown()[2].expanded_information, "iqn.b");
    EXPECT_EQ(Sent(std::string("control ") + kDeviceId + " -RemovePartner"), 0u);

    peer().Reply(Match::kPrefix, RemovePrefix(), ControlReply::Ok().Field("RemovePartner", "Completed"));
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    AnswerDeviceInfo(Document({}, {Partner("iqn.c")}));
    AnswerWaitWithNextPoll();
    RemoveRow(manager, 0);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return Sent(RemoveLine("iqn.a;iqn.b")) == 1; }));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return RowTargets(manager) == std::vector<std::string>{"iqn.c"}; }))
        << "the wait ends with the refresh that shows the result";
    EXPECT_EQ(ListedRules(host_),
              std::vector<std::string>{std::string("local-alias partner connection | ") + kLocalTarget + " | iqn.c"});
    // The remaining partner's one-time login was asked for (its server is not there).
    EXPECT_EQ(Sent(std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner:\"iqn.c\""), 1u);
    EXPECT_EQ(Sent(std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner:\"iqn.a\""), 0u);
  });
  EXPECT_EQ(script_.unanswered(), 0);
}

// Delete held down, or pressed again while the question is up, asks once.
TEST_F(ReplicationManagerRemoval, RepeatedRequestsAskOnce) {
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  RunManager([&](ReplicationManagerDialog& manager) {
    FirstPoll(manager);
    ui::testing::Click(*manager.GetList(), RowPoint(manager, 0));
    ui::testing::PressKey(*manager.GetList(), ui::testing::Key::kDelete);
    ui::testing::PressKey(*manager.GetList(), ui::testing::Key::kDelete, true);
    ui::testing::PressKey(*manager.GetList(), ui::testing::Key::kDelete);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return script_.task_dialogs_shown().size() == 1; }));
    ui::testing::PumpUntil([] { return false; }, 100);
  });
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.unanswered(), 0);
  EXPECT_EQ(Sent(RemovePrefix()), 0u);
}

TEST_F(ReplicationManagerRemoval, ARefusedRemovalShowsTheServersDescriptionAndChangesNoRule) {
  const struct {
    const char* name;
    ControlReply reply;
    const char* shown;
  } cases[] = {
      {"the plug-in's refusal under OK", ControlReply::Ok().Field("RemovePartner", "Failed: operation cannot be completed."),
       "Failed: operation cannot be completed."},
      {"an error status", RefusedReply("the device is busy"), "the device is busy"},
  };
  for (const auto& c : cases) {
    peer().Reply(Match::kPrefix, RemovePrefix(), c.reply);
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    script.AnswerDialog([&](ui::Dialog& shown) {
      auto& manager = dynamic_cast<ReplicationManagerDialog&>(shown);
      FirstPoll(manager);
      RemoveRow(manager, 2);
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return script.task_dialogs_shown().size() == 3; })) << c.name;
      manager.EndDialog(ui::id::kCancel);
    });
    ReplicationManagerDialog(host_, &device_).DoModal();
    EXPECT_EQ(script.task_dialogs_shown()[2].content, c.shown) << c.name;
    EXPECT_EQ(script.dialogs_shown(), std::vector<int>{kReplicationManagerTemplate}) << "no wait: " << c.name;
    EXPECT_EQ(ListedRules(host_), std::vector<std::string>{oldRule_}) << c.name;
    EXPECT_EQ(Sent(std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner"), 0u) << c.name;
  }
  EXPECT_EQ(Sent(RemoveLine("iqn.b;iqn.c")), 2u) << "the partners in row order";
}

// The rules of the remaining partners are written while the refresh goes on: a reply that the
// window shows while a partner's refusal is on screen (its modal loop serves the window) leaves
// the rewrite working on the partners it began with. The partner here is the peer itself,
// reached at the control port it reports.
TEST_F(ReplicationManagerRemoval, ARefreshShownDuringThePartnersRewriteLeavesItsPartnersAlone) {
  const std::string self = peer().address();
  const std::string port = std::to_string(peer().control_port());
  AnswerDeviceInfo(Document({}, {Partner("iqn.a", {{"host_name", self}}), Partner("iqn.b", {{"host_name", self}}),
                                 Partner("iqn.c", {{"host_name", self}})}));
  AnswerInterfaces(ControlReply::Ok()
                       .Field("PartnerNodePort1", port).Field("PartnerNodePort2", port).Field("PartnerNodePort3", port));
  peer().Reply(Match::kPrefix, RemovePrefix(), ControlReply::Ok().Field("RemovePartner", "Completed"));
  // The partner's one-time login; meanwhile the server's reply changes and the refresh polls.
  peer().Respond(Match::kPrefix, std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner:",
                 [this](const std::string&) {
                   AnswerDeviceInfo(Document({}, {}));
                   clock_.Advance(PartnerRefresh::kPollMs);
                   return ControlReply::Ok().Field("login", "root").Field("password", peer().password());
                 });
  // Every partner's rule is refused, each refusal shown.
  peer().Respond(Match::kPrefix, "acl -cmd:insert", [](const std::string& line) {
    return line.find("-destination:\"iqn.") != std::string::npos ? RefusedReply("no room for a rule") : ControlReply::Ok();
  });
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  // The local rule's refusal and the two partners'.
  for (int i = 0; i < 3; ++i) script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  RunManager([&](ReplicationManagerDialog& manager) {
    FirstPoll(manager);
    script_.AnswerDialog([](ui::Dialog&) {});  // the wait, which the refresh shown meanwhile ended
    RemoveRow(manager, 1);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return Sent(RemoveLine("iqn.b")) == 1; }));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return manager.GetList()->RecordAt(0)->IsPlaceholder(); }));
  });
  // Both remaining partners were asked, the second after the refresh had emptied the list.
  EXPECT_EQ(Sent(std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner:\"iqn.a\""), 1u);
  EXPECT_EQ(Sent(std::string("control ") + kDeviceId + " -GetOneTimeAuthToPartner:\"iqn.c\""), 1u);
}

TEST_F(ReplicationManagerRemoval, ARuleTheServerRefusesLeavesTheOldRule) {
  peer().Reply(Match::kPrefix, RemovePrefix(), ControlReply::Ok().Field("RemovePartner", "Completed"));
  // The new rule is refused; the old one could still be written.
  peer().Respond(Match::kPrefix, "acl -cmd:insert", [](const std::string& line) {
    return line.find("-source:\"iqn.a\"") != std::string::npos ? RefusedReply("no room for a rule")
                                                               : ControlReply::Ok();
  });
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));  // the refused rule
  RunManager([&](ReplicationManagerDialog& manager) {
    FirstPoll(manager);
    AnswerWaitWithNextPoll();
    RemoveRow(manager, 2);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return Sent(RemoveLine("iqn.b;iqn.c")) == 1; }));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return script_.task_dialogs_shown().size() == 3; }));
  });
  EXPECT_EQ(script_.task_dialogs_shown()[2].content + "|" + script_.task_dialogs_shown()[2].expanded_information,
            "ACL Rule was not added|no room for a rule");
  EXPECT_EQ(ListedRules(host_), std::vector<std::string>{oldRule_});
}

}  // namespace
