// The interfaces report in a real window under the offscreen platform: clicks on its cells of
// boxes, the exclusion of synchronisation and heartbeat on one row (or both on one network where
// the owner allows it), a click carried to the rows
// of other hosts in the same network as their node types allow, and the cells drawn inactive
// or checked.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "console/wizards/controls/partners/tests/report_box_click.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"
#include "tests/support/temporary_folder.h"

namespace {

using Record = CInterfacesListReportRecord;

constexpr int kReportId = 3001;
// Columns: host, address, network, then the three cells of boxes and the type.
constexpr int kSyncColumn = 3;
// Column numbers serve as item indexes too, because SetUp gives each column the item of its own
// position; the tests therefore pass these constants to both ClickBox and GetItem.
constexpr int kHeartbeatColumn = 4;
constexpr int kAsyncColumn = 5;

// The report's parent: counts the report's notices that a box changed.
class ReportParent : public ui::Window {
 public:
  ReportParent() {
    Create(nullptr, 0, "InterfacesReportParent", "Interfaces", ui::Rect::FromSize(0, 0, 640, 260),
           ui::style::kVisible);
  }
  // Destroying the window here, not in the base destructor, lets virtual calls made during the
  // teardown still reach this class.
  ~ReportParent() override { Destroy(); }
  int checkChanges = 0;

 protected:
  // Other notices are taken as well, but only a changed box is counted.
  bool OnNotify(ui::NotifyHeader& header, intptr_t&) override {
    if (header.code == ui::rn::kCheckChanged) ++checkChanges;
    return true;
  }
};

class PartnerHostsInterfacesReport : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The folder is static so that it outlives every
  // test, and XDG_CONFIG_HOME is set before the application starts, which keeps the user's own
  // configuration folder out of the tests.
  static void SetUpTestSuite() {
    static test_support::TemporaryFolder home("lumivane-interfaces-report");
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ui::testing::TestApplication();
  }
  void SetUp() override {
    ASSERT_TRUE(report.Create(&parent, kReportId, "", ui::Rect::FromSize(0, 0, 640, 260)));
    const char* captions[] = {"Host", "Address", "Network", "Sync", "Heartbeat", "Async", "Type"};
    // The bound is inclusive, so `captions` needs an entry for every item up to kTypeItem. The
    // widths come to 3 * 110 + 4 * 70 = 610, which fits the 640 wide report, so each cell of boxes
    // can be reached by a click.
    for (int item = 0; item <= Record::kTypeItem; ++item) {
      ui::ReportColumn column;
      column.item_index = item;
      column.caption = captions[item];
      column.width = item < kSyncColumn ? 110 : 70;
      report.AddColumn(column);
    }
  }
  // A row of `host` in `network` with the node type `type`.
  Record& AddRow(const std::string& host, const std::string& address, const std::string& network,
                 char type, bool greyed = false, uint32_t syncAtCreation = 0) {
    // After the empty text come three pairs, one for each cell of boxes: how many boxes it has and
    // which bits are checked at creation. Only the sync cell's bits vary between the tests.
    auto record = std::make_unique<Record>(host, address, network, "", 1, syncAtCreation, 1, 0, 1,
                                           0, greyed);
    record->SetTypeCode(type);
    record->UpdateLooks();
    // The record lives on the heap and passes to the report, so the reference stays good while
    // more rows are added, but not beyond the report.
    return *static_cast<Record*>(report.AddRecord(std::move(record)));
  }
  void ClickBox(int row, int column) { ClickReportBox(report, row, column); }
  // The three drawn boxes of a row in the order sync, heartbeat, async. It reads what the cell
  // shows, which can differ from the group's own state bits.
  static std::vector<bool> Checks(const Record& row) {
    std::vector<bool> checks;
    for (int item = Record::kFirstGroupItem; item <= Record::kThirdGroupItem; ++item) {
      checks.push_back(row.GetItem(item)->checked);
    }
    return checks;
  }

  // Declared before the report so that it is destroyed after it: the report's window never loses
  // its parent first.
  ReportParent parent;
  CInterfacesListReportControl report;
};

// Traces one row through six clicks. Each click gives one notice, even where it also clears the
// neighbouring box, so the count at the end is 6 and not the number of boxes changed.
TEST_F(PartnerHostsInterfacesReport, SyncAndHeartbeatExcludeEachOtherOnOneRow) {
  report.SetAllowAll(true);
  Record& row = AddRow("nodea", "10.0.0.5", "10.0.0.0", '1');
  report.Populate();

  ClickBox(0, kSyncColumn);
  EXPECT_EQ(Checks(row), (std::vector<bool>{true, false, false}));
  ClickBox(0, kHeartbeatColumn);
  EXPECT_EQ(Checks(row), (std::vector<bool>{false, true, false})) << "heartbeat clears sync";
  ClickBox(0, kSyncColumn);
  EXPECT_EQ(Checks(row), (std::vector<bool>{true, false, false})) << "sync clears heartbeat";
  ClickBox(0, kSyncColumn);
  EXPECT_EQ(Checks(row), (std::vector<bool>{false, false, false})) << "unchecking touches no other box";
  ClickBox(0, kAsyncColumn);
  ClickBox(0, kSyncColumn);
  EXPECT_EQ(Checks(row), (std::vector<bool>{true, false, true})) << "the third cell has no partner";
  EXPECT_EQ(parent.checkChanges, 6);
}

// A mirror's channels page lets a server's one network carry both channels: each box toggles
// alone, and a click still reaches the other hosts of the network.
TEST_F(PartnerHostsInterfacesReport, WithoutExclusiveChannelsEachBoxTogglesAloneSoOneNetworkCarriesBoth) {
  report.SetExclusiveChannels(false);
  Record& row = AddRow("nodea", "10.0.0.5", "10.0.0.0", '1');
  Record& partner = AddRow("nodeb", "10.0.0.6", "10.0.0.0", '1');
  report.Populate();

  // The steps build on each other: `checks` is the state after all clicks so far, not the effect
  // of one click, so their order matters.
  const struct {
    int column;
    std::vector<bool> checks;
    const char* what;
  } clicks[] = {
      {kSyncColumn, {true, false, false}, "sync"},
      {kHeartbeatColumn, {true, true, false}, "heartbeat keeps sync"},
      {kSyncColumn, {false, true, false}, "unchecking sync keeps heartbeat"},
      {kSyncColumn, {true, true, false}, "sync keeps heartbeat"},
      {kHeartbeatColumn, {true, false, false}, "unchecking heartbeat touches no other box"},
  };
  for (const auto& click : clicks) {
    ClickBox(0, click.column);
    EXPECT_EQ(Checks(row), click.checks) << click.what;
    EXPECT_EQ(Checks(partner), click.checks) << click.what << ", carried to the other host";
  }
  // Ten boxes changed, five in each row, but the carried changes give no notice of their own.
  EXPECT_EQ(parent.checkChanges, 5);
}

// Rows are clicked by the order they were added in, so row 0 is `clicked` and row 3 is
// `asynchronous`. Each other row differs from the clicked one in host, type or network, which
// shows what stops a click from being carried.
TEST_F(PartnerHostsInterfacesReport, AClickIsCarriedToOtherHostsInTheSameNetworkAsTheirTypesAllow) {
  Record& clicked = AddRow("NodeA", "10.0.0.5", "10.0.0.0", '1');
  Record& sameHost = AddRow("nodea", "10.0.0.6", "10.0.0.0", '1');
  Record& synchronous = AddRow("nodeB", "10.0.0.7", "10.0.0.0", '8');
  Record& asynchronous = AddRow("nodeC", "10.0.0.8", "10.0.0.0", '2');
  Record& unknown = AddRow("nodeD", "10.0.0.9", "10.0.0.0", '4');
  Record& otherNetwork = AddRow("nodeE", "10.1.0.9", "10.1.0.0", '1');
  report.Populate();

  ClickBox(0, kSyncColumn);
  EXPECT_EQ(Checks(clicked), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Checks(sameHost), (std::vector<bool>{false, false, false})) << "the same host, in any case";
  EXPECT_EQ(Checks(synchronous), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Checks(asynchronous), (std::vector<bool>{false, false, false})) << "takes the third cell only";
  EXPECT_EQ(Checks(unknown), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Checks(otherNetwork), (std::vector<bool>{false, false, false}));

  // A synchronous row's third cell follows only an asynchronous row's click.
  ClickBox(0, kAsyncColumn);
  // The clicked row now has sync and async checked. Only async is new, and it reaches type '2' and
  // type '4' but not type '8', which keeps its earlier sync.
  EXPECT_EQ(Checks(synchronous), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Checks(asynchronous), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Checks(unknown), (std::vector<bool>{true, false, true}));
  // This click unchecks row 3's async box, and row 0 loses more than that: it goes from sync and
  // async to nothing, because row 3's empty sync and heartbeat cells are copied with it.
  ClickBox(3, kAsyncColumn);
  EXPECT_EQ(Checks(clicked), (std::vector<bool>{false, false, false}))
      << "the asynchronous row's whole first two cells came along";
  EXPECT_EQ(Checks(asynchronous), (std::vector<bool>{false, false, false}));

  report.SetAllowAll(true);
  // The row of type '8' was already emptied by the click on row 3, so a carried heartbeat would
  // show up in it as a checked box.
  ClickBox(0, kHeartbeatColumn);
  EXPECT_EQ(Checks(clicked), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Checks(synchronous), (std::vector<bool>{false, false, false})) << "allow all carries nothing";
}

TEST_F(PartnerHostsInterfacesReport, TheCellsAreDrawnInactiveOrCheckedAndGreyedRowsGrey) {
  // All rows here are of different hosts in one network, so without this a click would spread and
  // the cells could not be tested one at a time.
  report.SetAllowAll(true);
  Record& open = AddRow("nodea", "10.0.0.5", "10.0.0.0", '1');
  Record& greyed = AddRow("nodeb", "10.0.0.6", "10.0.0.0", '1', true);
  Record& preset = AddRow("nodec", "10.0.0.7", "10.0.0.0", '1', false, 1);
  // The short form: its third cell has one box, not checked, that takes clicks.
  auto shortForm = std::make_unique<Record>("noded", "10.0.0.8", "10.0.0.0", "", 1, 0, 1, 1, false);
  Record& heartbeatOnly = *static_cast<Record*>(report.AddRecord(std::move(shortForm)));
  report.Populate();
  EXPECT_EQ(Checks(heartbeatOnly), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(heartbeatOnly.Group(Record::kThirdGroupItem).count, 1);
  ClickBox(3, kAsyncColumn);
  EXPECT_EQ(Checks(heartbeatOnly), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(parent.checkChanges, 1);
  // Set back so that the zero expected below speaks only of the click on the disabled cell.
  parent.checkChanges = 0;

  EXPECT_TRUE(greyed.GetItem(kSyncColumn)->check_box_inactive);
  EXPECT_FALSE(open.GetItem(kSyncColumn)->check_box_inactive);
  EXPECT_EQ(greyed.text_color, CInterfacesListReportControl::kGreyedText);
  EXPECT_FALSE(open.text_color.has_value());
  ClickBox(1, kSyncColumn);
  EXPECT_EQ(Checks(greyed), (std::vector<bool>{false, false, false})) << "a disabled cell ignores clicks";
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{1}) << "the press still selects the row";
  EXPECT_EQ(parent.checkChanges, 0);

  // A box checked at creation stays checked; the click still flips its bit and clears the other.
  preset.Group(Record::kSecondGroupItem).state = 1;
  // The state was written directly, not by a click, so the row has to be told to bring its drawn
  // boxes up to date.
  preset.UpdateLooks();
  // The drawn box is the state bit or the creation bit. This click takes the state from 1 to 0 and
  // the next one back to 1, while the box looks checked throughout.
  ClickBox(2, kSyncColumn);
  EXPECT_EQ(preset.Group(Record::kFirstGroupItem).state, 0u);
  EXPECT_EQ(Checks(preset), (std::vector<bool>{true, false, false}));
  ClickBox(2, kSyncColumn);
  EXPECT_EQ(preset.Group(Record::kFirstGroupItem).state, 1u);
  EXPECT_EQ(Checks(preset), (std::vector<bool>{true, false, false}));

  // The three flags name the cells to unlock, in column order. The row stops being grey although
  // its third cell stays locked.
  greyed.Unlock(true, true, false);
  // Lock and Unlock change the record only; the text colour and the inactive boxes are read after
  // this call. IsGreyed needs no redraw, as the last check on `preset` shows.
  report.RedrawInterfaces();
  EXPECT_FALSE(greyed.IsGreyed());
  EXPECT_FALSE(greyed.text_color.has_value()) << "unlocked rows are drawn in the normal colour";
  EXPECT_TRUE(greyed.GetItem(kAsyncColumn)->check_box_inactive) << "the third cell was not unlocked";
  ClickBox(0, kHeartbeatColumn);
  ClickBox(1, kSyncColumn);
  // Locking the third cell alone is enough to turn the row grey, whereas `greyed` has that same
  // cell locked and is not grey. So the grey state cannot be worked out from the cells that are
  // inactive.
  open.Lock(false, false, true);
  report.RedrawInterfaces();
  EXPECT_TRUE(open.IsGreyed());
  EXPECT_TRUE(open.GetItem(kAsyncColumn)->check_box_inactive);
  EXPECT_FALSE(open.GetItem(kSyncColumn)->check_box_inactive);

  preset.Unlock(true, false, false);
  EXPECT_TRUE(preset.IsGreyed()) << "a cell checked at creation is not enabled by Unlock";
  report.RedrawInterfaces();
  EXPECT_TRUE(ui::testing::SaveScreenshot(parent, ui::testing::ScreenshotPath("dialogs", "interfaces_report")));
}

}  // namespace
