#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTreeView>

#include <string>

#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/tests/report_test_support.h"
#include "platform/ui/testing/test_picture.h"

namespace ui {
namespace {

using report_test::RecordingParent;
using report_test::ViewOf;

constexpr uint32_t kRowIcon = 7;

// Forty rows with an icon in their first cell; the report is shorter than its rows, so that a
// focused row far down is scrolled to.
class UiReportKeyboardMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    icons.SetIcon(kRowIcon, testing::TestPicture(16, 16));
    report.SetImageManager(&icons);
    ReportColumn column;
    column.caption = "Interface";
    column.width = 200;
    report.AddColumn(column);
    ASSERT_TRUE(report.Create(&parent, 300, "", Rect::FromSize(20, 10, 300, 200)));
    for (int i = 0; i < 40; ++i) {
      auto record = std::make_unique<ReportRecord>();
      record->AddItem("interface " + std::to_string(i)).icon = kRowIcon;
      report.AddRecord(std::move(record));
    }
    report.Populate();
  }

  void Request(QContextMenuEvent::Reason reason) {
    QTreeView* view = ViewOf(report);
    QContextMenuEvent event(reason, QPoint(5, 5), view->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view->viewport(), &event);
  }

  RecordingParent parent;
  ImageManager icons;
  ReportControl report;
};

TEST_F(UiReportKeyboardMenu, TheMenuKeyAsksForTheFocusedRowsMenuAtItsIconMovedBy15And8) {
  ASSERT_TRUE(report.SetFocusedRow(30));
  Request(QContextMenuEvent::Keyboard);
  const auto notices = parent.NoticesWithCode(rn::kRightClick);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].row, 30);
  EXPECT_EQ(notices[0].point, ReportControl::kKeyboardMenuPoint);
  const Rect icon = report.GetRowIconRect(30);
  const Rect cell = report.GetCellRect(30, 0);
  // The icon is the 16-pixel picture inside the cell, not the cell itself.
  EXPECT_EQ(icon.right - icon.left, 16);
  EXPECT_GE(icon.left, cell.left);
  EXPECT_LE(icon.bottom, cell.bottom);
  const Point at = report.GetContextMenuPoint(notices[0]);
  EXPECT_EQ(at, (Point{icon.left + 15, icon.top + 8}));
  // The point lies on the row, so a menu built from a hit test names that row.
  EXPECT_EQ(report.HitTest(at).row, 30);
}

TEST_F(UiReportKeyboardMenu, AFocusedRowScrolledAwayComesBackIntoViewForItsMenu) {
  ASSERT_TRUE(report.SetFocusedRow(35));
  ASSERT_TRUE(report.SetTopRow(0));
  Request(QContextMenuEvent::Keyboard);
  const auto notices = parent.NoticesWithCode(rn::kRightClick);
  ASSERT_EQ(notices.size(), 1u);
  const Point at = report.GetContextMenuPoint(notices[0]);
  EXPECT_EQ(report.HitTest(at).row, 35);
  const Size client = report.GetClientSize();
  EXPECT_LT(at.y, client.height) << "the menu opens inside the list";
}

TEST_F(UiReportKeyboardMenu, APointersRequestKeepsItsPointAndTheKeyWithoutAFocusedRowGivesNoPlace) {
  NotifyReport clicked;
  clicked.point = Point{40, 60};
  EXPECT_EQ(report.GetContextMenuPoint(clicked), (Point{40, 60}));
  // A right click was told at its press; the context event that follows it adds nothing.
  Request(QContextMenuEvent::Mouse);
  EXPECT_TRUE(parent.NoticesWithCode(rn::kRightClick).empty());
  report.records().RemoveAll();
  report.Populate();
  Request(QContextMenuEvent::Keyboard);
  const auto notices = parent.NoticesWithCode(rn::kRightClick);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].row, -1);
  EXPECT_EQ(report.GetContextMenuPoint(notices[0]), ReportControl::kKeyboardMenuPoint);
}

}  // namespace
}  // namespace ui
