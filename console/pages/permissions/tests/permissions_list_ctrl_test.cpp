// The list of CHAP permissions in a real window under the offscreen platform: masked secrets,
// the server's rows above the target's in every sort, its keys (a held one sends nothing), its
// menu with the page's item set and unset, and the grey, menu-less server rows of a locked list.
#include "console/pages/permissions/permissions_list_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/command_recorder.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

constexpr int kListId = 100;
// The pair handed to SetServerWideRowColors. A locked server row is expected to take kGrey as its
// text colour and kWindow as its background.
const ui::Color kGrey{180, 180, 180};
const ui::Color kWindow{255, 255, 255};

// Builds a permission whose id is "id-" plus the name. An empty target stands for a server-wide
// permission, and leaving out the two peer arguments gives one without initiator credentials.
SharedPtr<Permission> Chap(const std::string& target, const std::string& name, const std::string& secret,
                           const std::string& peerName = "", const std::string& peerSecret = "") {
  return SharedPtr<Permission>(
      new Permission("id-" + name, target, CHAPAuthenticationDescriptor(name, secret, peerName, peerSecret)));
}

// Holds a real list inside a host window, with a recorder in the page's place, so a test can drive
// the list and then compare page_.commands. host_ is declared before list_ and therefore outlives
// it.
class PermissionsList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { controls_testing::PrepareConsole(); }
  void SetUp() override {
    ASSERT_TRUE(list_.Create(&host_, kListId, ui::Rect{0, 0, 600, 240}));
    list_.Show(true);
    list_.SetCommandTarget(&page_);
  }
  // The page's fill: the server's permissions, then the target's.
  void Fill(bool withItem = true) {
    // A test may fill twice, as the menu and lock tests do, so each fill first drops the earlier
    // rows.
    list_.Clear();
    if (withItem) list_.SetOwnerItem(item_);
    // The secret lengths all differ (beta 16, alpha 12, aardvark 13, zulu 14), so a sort by length
    // has one right answer. Sorted without groups, aardvark would lead by name and beta would come
    // last by length, which makes a lost grouping visible.
    list_.AddPermission(Chap("", "beta", std::string(16, 's'), "peer", std::string(12, 'p')));
    list_.AddPermission(Chap("", "alpha", std::string(12, 's')));
    list_.AddTargetPermission(Chap("iqn.a:t", "aardvark", std::string(13, 's')));
    list_.AddTargetPermission(Chap("iqn.a:t", "zulu", std::string(14, 's'), "peer2", std::string(15, 'p')));
    // An empty pointer must be skipped: five adds are expected to leave four rows.
    list_.AddTargetPermission({});
    list_.Populate();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int row = 0; row < list_.GetRowCount(); ++row) names.push_back(list_.GetCellLook(row, 0).text);
    return names;
  }
  // Finds a row by its first column, because sorting moves rows and a fixed index would soon point
  // at another permission. Returns -1 if no row has the name.
  int RowOf(const std::string& name) const {
    for (int row = 0; row < list_.GetRowCount(); ++row) {
      if (list_.GetCellLook(row, 0).text == name) return row;
    }
    return -1;
  }
  // Hit-tests the point first and sends the notification with the row and column found there, so
  // one helper serves both clicks on a row and clicks below the rows.
  intptr_t RightClick(ui::Point point) {
    const ui::ReportHitInfo hit = list_.HitTest(point);
    return list_.Notify(ui::rn::kRightClick, hit.row, hit.column, point);
  }
  // A point a few pixels inside the top left corner of the row's second cell, clear of the cell's
  // edges.
  ui::Point InRow(int row) const {
    const ui::Rect cell = list_.GetCellRect(row, 1);
    return {cell.left + 4, cell.top + 3};
  }

  controls_testing::HostWindow host_{640, 280};
  PermissionsListCtrl list_;
  controls_testing::CommandRecorder page_;
  SharedPtr<SnapinItem> item_{new SnapinItem(SnapinItem::kServer, {}, {}, {})};
};

TEST_F(PermissionsList, SecretsShowAsOneStarPerCharacterAndRowsTheirIcons) {
  Fill();
  ASSERT_EQ(list_.GetRowCount(), 4) << "an empty permission adds no row";
  const int beta = RowOf("beta");
  // The mask keeps the length of the secret: 16 characters become 16 stars, and the 12 of the peer
  // secret become 12.
  EXPECT_EQ(list_.GetCellLook(beta, 1).text, std::string(16, '*'));
  EXPECT_EQ(list_.GetCellLook(beta, 2).text, "peer");
  EXPECT_EQ(list_.GetCellLook(beta, 3).text, std::string(12, '*'));
  // alpha has no peer secret, so its cell is empty and shows no stars.
  EXPECT_EQ(list_.GetCellLook(RowOf("alpha"), 3).text, "");
  const std::vector<std::string> captions = {"Target CHAP Name", "Targer Secret", "Initiator CHAP Name",
                                             "Initiator Secret"};
  for (int column = 0; column < 4; ++column) EXPECT_EQ(list_.GetColumn(column)->caption, captions[column]);

  struct IconCase {
    std::string target, peerName, peerSecret;
    uint32_t icon;
  };
  // The icon depends on whether there is a target and whether the peer is complete. A peer name
  // without a peer secret counts as no peer: the third case gets 266 like the first, not 280.
  const IconCase icons[] = {
      {"", "", "", 266}, {"", "peer", std::string(12, 'p'), 280}, {"", "peer", "", 266},
      {"t", "", "", 265}, {"t", "peer", std::string(12, 'p'), 267},
  };
  for (const IconCase& c : icons) {
    EXPECT_EQ(PermissionsListCtrl::GetIconId(Chap(c.target, "n", std::string(12, 's'), c.peerName, c.peerSecret)),
              c.icon)
        << c.target << "/" << c.peerName;
  }
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("permissions", "permissions_list")));
}

TEST_F(PermissionsList, TheServersRowsStayFirstInEitherDirection) {
  Fill();
  list_.ColumnClicked(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "beta", "aardvark", "zulu"}));
  // A second click on the same column reverses the order inside each group only. Reversing the
  // whole list would have put zulu first.
  list_.ColumnClicked(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"beta", "alpha", "zulu", "aardvark"}));
  // Another column starts ascending again: 12 before 16 among the server's rows, then 13 before 14
  // among the target's.
  list_.ColumnClicked(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "beta", "aardvark", "zulu"})) << "by secret length";

  // The selected row keeps its permission through the sorts.
  list_.SelectRow(RowOf("zulu"));
  ASSERT_NE(list_.GetSelectedPermission().Get(), nullptr);
  EXPECT_EQ(list_.GetSelectedPermission()->GetData().GetLocalName(), "zulu");
  list_.ClearSelection();
  EXPECT_EQ(list_.GetSelectedPermission().Get(), nullptr);
}

TEST_F(PermissionsList, KeysAndDoubleClicksPassTheirCommandsAndAHeldKeySendsNothing) {
  Fill();
  list_.SetFocusedRow(RowOf("alpha"));
  ui::testing::PressKey(list_, ui::testing::Key::kInsert);
  ui::testing::PressKey(list_, ui::testing::Key::kEnter);
  ui::testing::PressKey(list_, ui::testing::Key::kDelete);
  // The last argument marks the key press as a repeat, which is how a held key arrives.
  ui::testing::PressKey(list_, ui::testing::Key::kDelete, true);
  ui::testing::PressKey(list_, ui::testing::Key::kInsert, true);
  ui::testing::PressKey(list_, ui::testing::Key::kEscape);
  // A double click that hits no row still passes the edit command, so it accounts for the fourth
  // entry below. The two repeats and Escape add none.
  list_.Notify(ui::rn::kDoubleClick, -1, -1, {5, 220});
  EXPECT_EQ(page_.commands,
            (std::vector<int>{PermissionsListCtrl::kAddPermissionCommand, PermissionsListCtrl::kEditPermissionCommand,
                              PermissionsListCtrl::kDeletePermissionCommand,
                              PermissionsListCtrl::kEditPermissionCommand}));

  list_.SetCommandTarget(nullptr);
  ui::testing::PressKey(list_, ui::testing::Key::kInsert);
  EXPECT_EQ(page_.commands.size(), 4u) << "without a command target the command goes nowhere";
}

TEST_F(PermissionsList, TheMenuOffersEditAndDeleteOnlyOnARowAndOpensOnlyWithThePagesItem) {
  ui::testing::ModalScript script;
  Fill(false);
  RightClick(InRow(0));
  EXPECT_TRUE(script.menus_shown().empty()) << "before the page set its item";

  Fill();
  // Answers are used up in the order they are queued, one for each menu that opens. The first
  // picks the greyed edit item and yields no command; the other two yield add and delete.
  script.AnswerMenu(PermissionsListCtrl::kEditPermissionCommand);
  script.AnswerMenu(PermissionsListCtrl::kAddPermissionCommand);
  script.AnswerMenu(PermissionsListCtrl::kDeletePermissionCommand);
  RightClick({20, 220});  // below the rows: edit is greyed out and cannot be chosen
  RightClick({20, 220});
  RightClick(InRow(RowOf("zulu")));
  // Stops the test here if a menu is missing, since the next check reads the first entry.
  ASSERT_EQ(script.menus_shown().size(), 3u);
  EXPECT_EQ(script.menus_shown()[0], (std::vector<std::string>{"Add Permission", "Edit Permission", "Delete Permission"}));
  EXPECT_EQ(page_.commands,
            (std::vector<int>{PermissionsListCtrl::kAddPermissionCommand, PermissionsListCtrl::kDeletePermissionCommand}));
}

TEST_F(PermissionsList, LockedServerRowsAreGreyAndMenuLessWhileTargetRowsKeepTheirMenu) {
  // Rows added before the lock keep the normal look; the menu follows the flag of the moment.
  list_.SetServerWideRowColors(kGrey, kWindow);
  Fill();
  EXPECT_NE(list_.GetCellLook(RowOf("alpha"), 0).text_color, kGrey);
  // Only the flag changes here, with no refill: the menu of a server row is gone at once, although
  // the row still has its normal colours.
  list_.SetServerWideRowsLocked(true);
  ui::testing::ModalScript script;
  RightClick(InRow(RowOf("alpha")));
  EXPECT_TRUE(script.menus_shown().empty());

  // Colours are given to a row as it is added, so the lock shows only after another fill.
  Fill();
  EXPECT_EQ(list_.GetCellLook(RowOf("alpha"), 0).text_color, kGrey);
  EXPECT_EQ(list_.GetCellLook(RowOf("beta"), 2).background, kWindow);
  EXPECT_NE(list_.GetCellLook(RowOf("zulu"), 0).text_color, kGrey);
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("permissions", "permissions_list_locked")));
  RightClick(InRow(RowOf("beta")));
  EXPECT_TRUE(script.menus_shown().empty());
  RightClick(InRow(RowOf("zulu")));
  RightClick({20, 220});
  // The two menus are those of zulu and of the empty area. The clicks on alpha and beta opened
  // none.
  EXPECT_EQ(script.menus_shown().size(), 2u);

  // A double click on a server row still asks the page to edit.
  list_.SelectRow(RowOf("alpha"));
  list_.Notify(ui::rn::kDoubleClick, RowOf("alpha"), 0, InRow(RowOf("alpha")));
  // No answers were queued for the menus above, so the edit from the double click is the only
  // command recorded.
  EXPECT_EQ(page_.commands, (std::vector<int>{PermissionsListCtrl::kEditPermissionCommand}));

  // A lock without both colours colours nothing.
  list_.SetServerWideRowColors(kGrey, ui::Color{});
  // A default-made colour counts as not set, so the grey text is not applied either, even though
  // the lock is still on.
  Fill();
  EXPECT_NE(list_.GetCellLook(RowOf("alpha"), 0).text_color, kGrey);
}

}  // namespace
