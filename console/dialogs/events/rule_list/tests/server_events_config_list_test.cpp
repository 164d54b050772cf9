// The list of a server's event rules in a real window under the offscreen platform: its cells'
// code groups and severity icons, its row heights by action kind, escaped server values, its
// keys (a held one sends nothing), double clicks and its menu on an empty list and on a row
// without selection.
#include "console/dialogs/events/rule_list/server_events_config_list_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/model/events/rules/server_event_rules.h"
#include "console/model/group.h"
#include "console/model/server_authentication.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/command_recorder.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/services/options/options_view.h"
#include "console/shell/console_images.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using List = ServerEventsConfigListCtrl;

// Builds one rule as the server's reply holds it. The values go in without escaping, so a caller
// that wants a `<` in a value has to write it as an entity; `settings` is a run of ready elements
// placed after the masks.
std::string Rule(const std::string& type, const std::string& cookie, int code, int severity,
                 const std::string& settings = "") {
  return "<Action><type>" + type + "</type><cookie>" + cookie + "</cookie><maskCode>" + std::to_string(code) +
         "</maskCode><maskSeverity>" + std::to_string(severity) + "</maskSeverity>" + settings + "</Action>";
}

// A kind of the server's with five settings.
constexpr char kFiveSettingsKind[] =
    "<response><NotificationPlugin><symlink>pager</symlink><description>Pager</description>"
    "<property><name>a</name><description>Pager</description></property>"
    "<property><name>b</name><description>Group</description></property>"
    "<property><name>c</name><description>Retries</description></property>"
    "<property><name>d</name><description>Interval</description></property>"
    "<property><name>e</name><description>Tone</description></property></NotificationPlugin></response>";

// Each test gets a fresh connection, item and list in a real window, with no server behind them:
// Show feeds the rules in as reply text, and the commands the list sends are collected in `page_`.
class EventRulesList : public ::testing::Test {
 protected:
  // The console's services and icons are set up once for the suite, before any list is made,
  // because the list's constructor already reads the view options.
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  void SetUp() override {
    SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
    // The connection has to be in the storage before FindConnection can return it.
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, basic, "root", {}, false));
    connection_ = GetConnectionsStorage().FindConnection(host_);
    // The pager rule needs its kind loaded before Show, since the row's settings and height come
    // from the kind's plugin.
    connection_->GetEventActionsStorage()->Load(kFiveSettingsKind);
    item_.Reset(new SnapinItem(SnapinItem::kServer, connection_, {}, {}));
    ASSERT_TRUE(list_.Create(&host_window_, {0, 0}));
    list_.Move(ui::Rect{0, 0, 1060, 360});
    list_.Show(true);
    list_.SetCommandTarget(&page_);
  }
  // The list goes first, while the connection its item refers to is still in the storage.
  void TearDown() override {
    list_.Destroy();
    GetConnectionsStorage().RemoveConnection(host_);
  }
  // Replaces all the rules of the connection and refills the list. An empty string makes a reply
  // without rules, hence a list without rows.
  void Show(const std::string& rules) {
    connection_->SetEventRulesFromReply("<response>" + rules + "</response>");
    list_.SetServerItem(item_);
  }
  // A missing row or cell gives an empty string, so a wrong row count ends in a failed comparison
  // and not in a null access.
  std::string Cell(int row, int column) const {
    const ui::ReportRow* shown = list_.GetRow(row);
    const ui::ReportRecordItem* item = shown != nullptr ? shown->record->GetItem(column) : nullptr;
    return item != nullptr ? item->markup : std::string();
  }
  // Sends the notice straight to the list with the row and column found at the point, as a click
  // there would.
  intptr_t RightClick(ui::Point point) {
    const ui::ReportHitInfo hit = list_.HitTest(point);
    return list_.Notify(ui::rn::kRightClick, hit.row, hit.column, point);
  }
  // A point just inside the row's second cell, 4 pixels right of and 3 below its corner, in the
  // list's own coordinates.
  ui::Point InRow(int row) const {
    const ui::Rect cell = list_.GetCellRect(row, 1);
    return {cell.left + 4, cell.top + 3};
  }

  HostID host_{"127.0.0.1", "3261"};
  SharedPtr<Connection> connection_;
  SharedPtr<SnapinItem> item_;
  // Declared before `list_`, so it is destroyed after it: the parent window outlasts the list.
  controls_testing::HostWindow host_window_{1080, 400};
  List list_;
  controls_testing::CommandRecorder page_;
};

// The header is 40 pixels high in any font, and wears the explorer look unless the view options
// ask for flat columns (the list takes the option when it is made).
TEST_F(EventRulesList, TheHeaderIsFortyPixelsHighInTheLookOfTheViewOptions) {
  EXPECT_EQ(list_.GetShownHeaderHeight(), 40);
  EXPECT_EQ(list_.GetHeaderStyle(), GetConfigurationManager().GetViewOptions().GetReportHeaderStyle());
  OptionsView& view = GetConfigurationManager().GetViewOptions();
  const bool flat = view.IsColumnStyleFlat();
  view.SetColumnStyleFlat(!flat);
  // `other` is made while the option is flipped, and the option is put back before the check, so a
  // failure here leaves the later tests their usual look.
  List other;
  view.SetColumnStyleFlat(flat);
  // `flat` is the old value, so the expectation is reversed: if columns were not flat before,
  // `other` was made with flat ones.
  EXPECT_EQ(other.GetHeaderStyle(), flat ? ui::HeaderStyle::kExplorer : ui::HeaderStyle::kFlat);
  EXPECT_FALSE(list_.IsAutoColumnSizing()) << "the rules' columns keep their widths";
}

TEST_F(EventRulesList, CellsNameTheCodeGroupsAndShowTheSeverityIcons) {
  // The three masks cover the branches of CodeText. 4095 has all of the low three bits and reads
  // as all codes; 0x12 is 0x10 and 0x02 and names two groups; 0xFE lacks bit 0x01 and names all
  // seven. The severities 14, 8 and 2 give three icons, the error icon alone and the information
  // icon alone.
  Show(Rule("eventlog", "1", 4095, 14) + Rule("eventlog", "2", 0x12, 8) + Rule("eventlog", "3", 0xFE, 2));
  ASSERT_EQ(list_.GetRowCount(), 3);
  struct Case {
    int row;
    std::string codes;
    std::vector<uint32_t> icons;
  } cases[] = {
      {0, "All Codes", {List::kErrorIcon, List::kWarningIcon, List::kInformationIcon}},
      {1, "System Codes, Mirror plugin", {List::kErrorIcon}},
      {2, "System Codes, Image File, HA (High Availability), Mirror plugin, CDP plugin, Deduplication, Replication",
       {List::kInformationIcon}},
  };
  for (const Case& c : cases) {
    const std::string cell = Cell(c.row, ServerEventsConfigListRecord::kFilterColumn);
    EXPECT_NE(cell.find("<Bold>Event Codes : </Bold> " + c.codes + "</TextBlock>"), std::string::npos) << cell;
    EXPECT_NE(cell.find("<Bold>Event Severities :</Bold>"), std::string::npos) << cell;
    std::string icons;
    for (uint32_t icon : c.icons) {
      icons += "<Image VerticalAlignment='Center' Margin = '4, 6, 0, 0' Height='16' Source='res://#" +
               std::to_string(icon) + "'/>";
    }
    // The icons are searched together with the tags on both sides, so an extra icon, a missing one
    // or another order fails the test.
    EXPECT_NE(cell.find("</TextBlock>" + icons + "</StackPanel>"), std::string::npos) << c.row << ": " << cell;
    // The plain text that sorts and copies the row must name the same groups as the markup.
    EXPECT_EQ(list_.GetCellLook(c.row, 0).text, c.codes);
  }
  EXPECT_NE(Cell(0, ServerEventsConfigListRecord::kActionTypeColumn)
                .find("Source='res://#405'/><TextBlock Margin = '3, 0, 0, 0' VerticalAlignment='Center'><Bold>Add "
                      "Record to System Event Log</Bold>"),
            std::string::npos);
  // These are the localized captions; the constructor's own were "Action" and "Settings" for the
  // last two, so this also shows that SetServerItem localizes the header.
  const std::vector<std::string> captions = {"Filter", "Action Type", "Action Settings"};
  for (int column = 0; column < 3; ++column) EXPECT_EQ(list_.GetColumn(column)->caption, captions[column]);
}

TEST_F(EventRulesList, RowsAreAsHighAsTheirActionsSummary) {
  // The subject is escaped for the reply's XML. Once parsed it is `Disk <A> 'quoted'`, which is
  // the value the cell has to escape again.
  const std::string mail = "<smtpHost>mail.local</smtpHost><smtpPort>25</smtpPort><recepient>ops@local</recepient>"
                           "<mailFrom>san@local</mailFrom><subj>Disk &lt;A&gt; 'quoted'</subj>";
  Show(Rule("smtp", "1", 4095, 14, mail) + Rule("textfile", "2", 0x12, 12, "<filename>C:\\EventLogs\\a.log</filename>") +
       Rule("pager", "3", 0x80, 8, "<a>1</a><b>2</b><c>3</c><d>4</d><e>5</e>"));
  ASSERT_EQ(list_.GetRowCount(), 3);
  // The mail summary needs 64 pixels and the pager's five settings 80. The text file row stays at
  // 48, the height of the filter cell, which no row with a filter goes below.
  const int heights[] = {64, 48, 80};
  for (int row = 0; row < 3; ++row) EXPECT_EQ(list_.GetRowRect(row).Height(), heights[row]) << row;
  // A server's value is text in the markup, never markup of its own.
  const std::string settings = Cell(0, ServerEventsConfigListRecord::kActionColumn);
  // The quotes count as well, because the markup puts its attribute values in single quotes.
  EXPECT_NE(settings.find("Disk &lt;A&gt; &apos;quoted&apos;"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("<A>"), std::string::npos);
  // Selects a row so that the screenshot shows the selected look too.
  list_.SetFocusedRow(1);
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_window_, controls_testing::ScreenshotPath("event_rules_list")));
}

TEST_F(EventRulesList, KeysAndDoubleClicksPassTheirCommandsAndAHeldKeySendsNothing) {
  Show(Rule("eventlog", "1", 4095, 14));
  // Sent with nothing selected, and still expected as the first command below.
  ui::testing::PressKey(list_, ui::testing::Key::kDelete);  // no selection: the page decides
  list_.SetFocusedRow(0);
  ui::testing::PressKey(list_, ui::testing::Key::kInsert);
  ui::testing::PressKey(list_, ui::testing::Key::kEnter);
  // The last argument marks the key as held down, so this Delete and the Enter after it add
  // nothing.
  ui::testing::PressKey(list_, ui::testing::Key::kDelete, true);
  ui::testing::PressKey(list_, ui::testing::Key::kEnter, true);
  ui::testing::PressKey(list_, ui::testing::Key::kEscape);
  list_.Notify(ui::rn::kDoubleClick, -1, -1, {5, 300});  // below the rows
  list_.Notify(ui::rn::kDoubleClick, 0, 1, InRow(0));
  // In order: Delete without a selection, Insert, the first Enter, and the double click on the
  // row. The held keys, Escape and the double click below the rows leave no trace.
  EXPECT_EQ(page_.commands, (std::vector<int>{List::kRemoveRuleCommand, List::kAddRuleCommand,
                                              List::kModifyRuleCommand, List::kModifyRuleCommand}));
  ASSERT_NE(list_.GetSelectedRule().Get(), nullptr);
  // The cookie given to Rule comes back through the filter, which ties the selected row to the
  // rule it was built from.
  EXPECT_EQ(list_.GetSelectedRule()->GetFilter()->GetCookie(), "1");

  list_.SetCommandTarget(nullptr);
  ui::testing::PressKey(list_, ui::testing::Key::kInsert);
  // Still the four commands from above: the Insert was handled but had no receiver.
  EXPECT_EQ(page_.commands.size(), 4u) << "without a command target the command goes nowhere";
}

TEST_F(EventRulesList, TheMenuOffersModifyAndRemoveOnlyForASelectedRow) {
  ui::testing::ModalScript script;
  const std::vector<std::string> items = {"Add Rule", "Modify Rule", "Remove Rule"};
  struct Case {
    const char* what;
    bool withRule;
    bool onRow;
    int chosen;
    // What the page must receive. It is empty where the chosen item is disabled, as Modify and
    // Remove are without a selected row.
    std::vector<int> sent;
  } cases[] = {
      {"an empty list", false, false, List::kModifyRuleCommand, {}},
      {"an empty list, add", false, false, List::kAddRuleCommand, {List::kAddRuleCommand}},
      {"below the row, nothing selected", true, false, List::kRemoveRuleCommand, {}},
      {"on the row, which it selects", true, true, List::kRemoveRuleCommand, {List::kRemoveRuleCommand}},
  };
  for (const Case& c : cases) {
    Show(c.withRule ? Rule("eventlog", "1", 4095, 14) : "");
    // Each case starts without a selection, so a row selected afterwards was selected by the right
    // click itself.
    list_.ClearSelection();
    page_.commands.clear();
    // The answer is set before the click because the menu runs inside RightClick, which returns
    // once the menu has closed.
    script.AnswerMenu(c.chosen);
    // The point at height 300 lies well below the single row, so it hits no row and selects
    // nothing.
    RightClick(c.onRow ? InRow(0) : ui::Point{20, 300});
    EXPECT_EQ(page_.commands, c.sent) << c.what;
    EXPECT_EQ(list_.GetSelectedRows().empty(), !c.onRow) << c.what;
  }
  ASSERT_EQ(script.menus_shown().size(), 4u);
  // The first menu came up on an empty list and still names all three items: Modify and Remove are
  // disabled, not left out.
  EXPECT_EQ(script.menus_shown()[0], items);
}

TEST_F(EventRulesList, AServerWithoutRulesOrConnectionGivesAnEmptyList) {
  // A row is shown first, so the empty list below proves that the old rules were removed when the
  // item came without a connection.
  Show(Rule("eventlog", "1", 4095, 14));
  ASSERT_EQ(list_.GetRowCount(), 1);
  list_.SetServerItem(SharedPtr<SnapinItem>(new SnapinItem(SnapinItem::kServer, {}, {}, {})));
  EXPECT_EQ(list_.GetRowCount(), 0);
  EXPECT_EQ(list_.GetSelectedRecord(), nullptr);
  EXPECT_EQ(list_.no_items_text(), "There are no items to show.");
}

}  // namespace
