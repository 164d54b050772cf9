/*
 * Checks records flagged as footer, which keep the last row whatever is added, sorted or grouped
 * around them. SetUp adds the footer record first, and Fill then appends rules and rebuilds the
 * rows, so insertion order alone would put the footer on top. The behaviour turns on whether all
 * rows fit: if they do, the footer row sits right under the last rule, otherwise it is pinned at
 * the bottom edge and the rules scroll above it. The tests read this through row rectangles, hit
 * tests, input and window sizes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeView>

#include <string>
#include <vector>

#include "platform/ui/report/report_control.h"
#include "platform/ui/report/tests/report_test_support.h"
#include "platform/ui/testing/screenshot.h"

namespace ui {
namespace {

using report_test::CenterOf;
using report_test::KeyOn;
using report_test::MouseAt;
using report_test::RecordingParent;

// With these heights three rules and the footer need 3 * 20 + 40 = 100 pixels and fit the 300
// pixel control; twenty rules alone need 400 and do not.
constexpr int kRowHeight = 20;
constexpr int kFooterHeight = 40;

// A list of numbered rows with one footer record ("default") added first, so that only the
// footer flag keeps it at the end.
class UiReportFooterRows : public ::testing::Test {
 protected:
  void SetUp() override {
    ReportColumn name;
    name.caption = "Rule";
    name.width = 200;
    report.AddColumn(name);
    ReportColumn action;
    action.caption = "Action";
    action.width = 100;
    action.item_index = 1;
    report.AddColumn(action);
    report.SetMultipleSelection(true);
    // The record is tested first, so a row without one gets the plain height instead of a null
    // access.
    report.SetRowHeightHook([](const ReportRow& row) { return row.record != nullptr && row.record->footer ? kFooterHeight : kRowHeight; });
    ASSERT_TRUE(report.Create(&parent, 301, "", Rect::FromSize(0, 0, 320, 300)));
    auto footer = std::make_unique<ReportRecord>();
    footer->AddItem("default");
    footer->AddItem("Deny");
    footer->footer = true;
    // A child under the footer record, to show that it gets no row of its own.
    footer->AddChild(std::make_unique<ReportRecord>())->AddItem("never shown");
    report.AddRecord(std::move(footer));
  }
  // Appends to what is there: Fill(3) followed by Fill(20) leaves 23 rules. The sort number makes
  // "rule 10" sort after "rule 9", which the text alone would not.
  void Fill(int rows) {
    report.BeginUpdate();
    for (int i = 0; i < rows; ++i) {
      auto record = std::make_unique<ReportRecord>();
      record->AddItem("rule " + std::to_string(i)).sort_number = i;
      record->AddItem(i % 2 == 0 ? "Allow" : "Deny");
      report.AddRecord(std::move(record));
    }
    report.Populate();
    report.EndUpdate();
  }
  // Gives -1 for an empty report, so it is of use only once rows have been built.
  int Last() const { return report.GetRowCount() - 1; }
  std::string TextOf(int row) const { return report.GetCellLook(row, 0).text; }

  RecordingParent parent;
  ReportControl report;
};

TEST_F(UiReportFooterRows, TheFooterRowFollowsTheLastRowWhileTheRowsFit) {
  Fill(3);
  ASSERT_EQ(report.GetRowCount(), 4) << "the footer record's child has no row";
  EXPECT_EQ(TextOf(Last()), "default");
  EXPECT_FALSE(report.AreFooterRowsPinned());
  const Rect last_rule = report.GetRowRect(2);
  const Rect footer = report.GetRowRect(3);
  EXPECT_EQ(footer.top, last_rule.bottom) << "right under the last rule, not at the bottom edge";
  EXPECT_EQ(footer.bottom - footer.top, kFooterHeight);
  // Growing past the room pins it; shrinking back unpins it.
  Fill(20);
  // 23 rules and the footer need 23 * 20 + 40 = 500 pixels, more than the control has.
  EXPECT_TRUE(report.AreFooterRowsPinned());
  // This removes the footer record too, so a new one is added by hand below, this time after the
  // rules.
  report.records().RemoveAll();
  Fill(2);
  auto footer_again = std::make_unique<ReportRecord>();
  footer_again->AddItem("default");
  footer_again->footer = true;
  report.AddRecord(std::move(footer_again));
  report.Populate();
  EXPECT_FALSE(report.AreFooterRowsPinned());
  EXPECT_EQ(report.GetRowRect(2).top, report.GetRowRect(1).bottom);
}

TEST_F(UiReportFooterRows, WithTwoHundredRowsTheFooterRowStaysAtTheBottomEdgeWhileTheRowsScroll) {
  Fill(200);
  ASSERT_TRUE(report.AreFooterRowsPinned());
  const int height = native::WidgetOf(report)->height();
  const Rect footer = report.GetRowRect(Last());
  // The few pixels allowed leave room for a frame around the view.
  EXPECT_GE(footer.bottom, height - 4) << "at the bottom edge";
  EXPECT_LE(footer.bottom, height);
  for (const int top : {0, 100, 190}) {
    ASSERT_TRUE(report.SetTopRow(top));
    EXPECT_EQ(report.GetRowRect(Last()), footer) << "scrolled to " << top;
    // A point 3 pixels above the pinned row must hit a rule, which shows that no gap lies between
    // the two.
    const ReportHitInfo above = report.HitTest({10, footer.top - 3});
    EXPECT_EQ(above.area, ReportHitArea::kRow) << "the rows scroll right above it";
    EXPECT_LT(above.row, Last());
    const ReportHitInfo hit = report.HitTest(CenterOf(footer));
    EXPECT_EQ(hit.area, ReportHitArea::kRow);
    EXPECT_EQ(hit.row, Last());
  }
  // Whatever the sort order, it stays last.
  for (const bool ascending : {false, true}) {
    // Column 0 sorts by number, so descending starts with "rule 199". The footer has no sort
    // number of its own to hold it at the end.
    report.SetSortOrder({{0, ascending}});
    EXPECT_EQ(TextOf(Last()), "default");
    EXPECT_EQ(TextOf(0), ascending ? "rule 0" : "rule 199");
  }
  // The footer's action is "Deny", like that of every second rule, yet it joins no group: it has
  // no parent row.
  report.SetGroupOrder({{1, true}});
  EXPECT_EQ(TextOf(Last()), "default") << "outside every group";
  EXPECT_TRUE(report.GetRow(Last())->parent == nullptr);
  // Undoes grouping and order so that the picture shows the plain list.
  report.SetGroupOrder({});
  report.SetSortOrder({});
  ASSERT_TRUE(report.SetTopRow(0));
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("ui", "footer_row")));
}

TEST_F(UiReportFooterRows, APinnedFooterRowIsClickedSelectedAndReachedByTheKeys) {
  Fill(200);
  ASSERT_TRUE(report.AreFooterRowsPinned());
  // Worked out once and used again later: a pinned row keeps its place while the rules scroll.
  const Point footer = CenterOf(report.GetRowRect(Last()));
  MouseAt(report, footer, Qt::LeftButton);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{Last()});
  EXPECT_EQ(report.GetFocusedRow(), Last());
  ASSERT_FALSE(parent.NoticesWithCode(rn::kClick).empty());
  EXPECT_EQ(parent.NoticesWithCode(rn::kClick).back().row, Last());
  MouseAt(report, footer, Qt::LeftButton, true);
  ASSERT_EQ(parent.NoticesWithCode(rn::kDoubleClick).size(), 1u);
  EXPECT_EQ(parent.NoticesWithCode(rn::kDoubleClick).back().row, Last());
  // A right click on it with rows selected above it selects it alone.
  report.SetFocusedRow(3);
  // The added row makes the selection {3, 4}, which the right click on the footer then has to
  // replace.
  report.SelectRow(4, true);
  MouseAt(report, footer, Qt::RightButton);
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{Last()});
  ASSERT_FALSE(parent.NoticesWithCode(rn::kRightClick).empty());
  EXPECT_EQ(parent.NoticesWithCode(rn::kRightClick).back().row, Last());
  // Up leaves it for the last rule, which comes into view; Down and End come back to it.
  KeyOn(report, Qt::Key_Up);
  EXPECT_EQ(report.GetFocusedRow(), Last() - 1);
  // A rectangle with some height means that the row has been scrolled into view.
  EXPECT_FALSE(report.GetRowRect(Last() - 1).bottom <= report.GetRowRect(Last() - 1).top);
  KeyOn(report, Qt::Key_Down);
  EXPECT_EQ(report.GetFocusedRow(), Last());
  KeyOn(report, Qt::Key_Down);
  EXPECT_EQ(report.GetFocusedRow(), Last()) << "nothing below it";
  report.SetFocusedRow(0);
  KeyOn(report, Qt::Key_End);
  EXPECT_EQ(report.GetFocusedRow(), Last());
  EXPECT_EQ(report.GetSelectedRows(), std::vector<int>{Last()});
  EXPECT_EQ(report.GetRowIconRect(Last()).top, report.GetRowRect(Last()).top) << "the keyboard menu opens on it";
}

TEST_F(UiReportFooterRows, TinyAndHugeWindowsKeepTheFooterRowInSight) {
  Fill(200);
  QWidget* window = native::WidgetOf(report);
  // 200 rules and the footer need 200 * 20 + 40 = 4040 pixels plus the header, so of these heights
  // 5000 alone shows them all. The step back to 300 checks that the row is pinned again.
  for (const int height : {30, 70, 5000, 300}) {
    window->resize(320, height);
    // The resize takes effect in the layout, so events are processed before rectangles are read.
    QApplication::processEvents();
    const Rect footer = report.GetRowRect(Last());
    if (height >= 5000) {
      EXPECT_FALSE(report.AreFooterRowsPinned()) << "every row fits";
      EXPECT_EQ(footer.top, report.GetRowRect(Last() - 1).bottom);
    } else {
      EXPECT_TRUE(report.AreFooterRowsPinned()) << height;
      // At 30 pixels it is enough that the row begins inside the window; from 70 on it has to fit
      // completely.
      EXPECT_LT(footer.top, height) << height;
      // Below the header and the footer row's own height, the rows' area gives way first.
      if (height >= 70) { EXPECT_LE(footer.bottom, height) << height; }
    }
  }
}

}  // namespace
}  // namespace ui
