#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include <numeric>
#include <string>
#include <vector>

#include "platform/ui/report/report_control.h"
#include "platform/ui/report/tests/report_test_support.h"
#include "platform/ui/testing/screenshot.h"

namespace ui {
namespace {

using report_test::RecordingParent;
using report_test::ViewOf;

// Eight columns of the widths of a server list, asked to fit; 300 records, so that the vertical
// bar takes its part of the width too.
class UiReportColumnSizing : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const int width : kWidths) {
      ReportColumn column;
      column.item_index = report.GetColumnCount();
      column.caption = "Column " + std::to_string(column.item_index);
      column.width = width;
      report.AddColumn(column);
    }
    report.SetAutoColumnSizing(true);
    ASSERT_TRUE(report.Create(&parent, 400, "", Rect::FromSize(0, 0, 900, 300)));
    report.BeginUpdate();
    for (int i = 0; i < 300; ++i) {
      auto record = std::make_unique<ReportRecord>();
      for (size_t c = 0; c < kWidths.size(); ++c) record->AddItem("value " + std::to_string(i) + "." + std::to_string(c));
      report.AddRecord(std::move(record));
    }
    report.Populate();
    report.EndUpdate();
  }

  std::vector<int> Shown() const {
    std::vector<int> widths;
    for (int c = 0; c < report.GetColumnCount(); ++c) widths.push_back(report.GetShownColumnWidth(c));
    return widths;
  }
  int Room() const { return ViewOf(const_cast<ReportControl&>(report))->viewport()->width(); }
  bool HorizontalBarShown() const { return ViewOf(const_cast<ReportControl&>(report))->horizontalScrollBar()->isVisible(); }

  const std::vector<int> kWidths{160, 60, 90, 70, 110, 80, 120, 100};
  RecordingParent parent;
  ReportControl report;
};

TEST_F(UiReportColumnSizing, TheColumnsFillTheWidthGrowingAndShrinkingWithoutAHorizontalBar) {
  for (const int width : {900, 300, 1600, 60}) {
    SCOPED_TRACE(width);
    report.Resize(width, 300);
    const std::vector<int> shown = Shown();
    EXPECT_FALSE(HorizontalBarShown());
    if (width >= 300) {
      EXPECT_EQ(std::accumulate(shown.begin(), shown.end(), 0), Room()) << "the columns end at the edge";
      // In the proportions of the widths they were given: the first (160) twice the sixth (80).
      EXPECT_NEAR(shown[0], 2 * shown[5], 2);
    }
    for (const int w : shown) EXPECT_GE(w, 8) << "every column still shows";
  }
  report.Resize(300, 300);
  EXPECT_TRUE(testing::SaveScreenshot(report, testing::ScreenshotPath("columns_filling_300")));
}

TEST_F(UiReportColumnSizing, ADraggedColumnTakesItsRoomFromTheNextAndHiddenColumnsGiveTheirsAway) {
  const std::vector<int> before = Shown();
  QHeaderView* header = ViewOf(report)->header();
  // The user's drag: the header resizes a section as the toolkit's drag does.
  header->resizeSection(2, before[2] + 40);
  const std::vector<int> after = Shown();
  EXPECT_EQ(after[2], before[2] + 40);
  EXPECT_EQ(after[3], before[3] - 40);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(std::accumulate(after.begin(), after.end(), 0), Room());
  // The new widths are the proportions from now on.
  // The new widths are the proportions from now on (the room itself may change as the
  // vertical bar comes and goes).
  const int before_room = std::accumulate(after.begin(), after.end(), 0);
  report.Resize(600, 300);
  report.Resize(900, 300);
  EXPECT_NEAR(static_cast<double>(Shown()[2]) / Room(), static_cast<double>(after[2]) / before_room, 0.005);
  report.SetColumnVisible(0, false);
  const std::vector<int> without = Shown();
  EXPECT_EQ(without[0], 0);
  EXPECT_EQ(std::accumulate(without.begin(), without.end(), 0), Room());
  EXPECT_FALSE(HorizontalBarShown());
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// An outsider's lists: a hundred columns in a narrow window, every column hidden, a window
// squeezed to nothing, and the sizing switched off again.
TEST(UiReportColumnSizingLimits, ManyColumnsNoColumnsAndNoRoomNeitherScrollNorBreak) {
  RecordingParent parent;
  ReportControl report;
  for (int i = 0; i < 100; ++i) {
    ReportColumn column;
    column.item_index = i;
    column.caption = std::string(200, 'x');
    column.width = 50 + i;
    report.AddColumn(column);
  }
  report.SetAutoColumnSizing(true);
  ASSERT_TRUE(report.Create(&parent, 401, "", Rect::FromSize(0, 0, 300, 200)));
  QTreeView* view = ViewOf(report);
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  for (int i = 0; i < 100; ++i) EXPECT_GE(report.GetShownColumnWidth(i), 1);
  for (int i = 0; i < 100; ++i) report.SetColumnVisible(i, false);
  report.Resize(0, 0);
  report.Resize(1, 1);
  report.SetColumnVisible(99, true);
  report.Resize(500, 200);
  EXPECT_EQ(report.GetShownColumnWidth(99), view->viewport()->width()) << "the one shown column fills the list";
  // Off again: the columns keep the widths they were given, and scroll.
  report.SetAutoColumnSizing(false);
  report.SetColumnVisible(0, true);
  EXPECT_EQ(report.GetShownColumnWidth(0), 50);
}

}  // namespace
}  // namespace ui
