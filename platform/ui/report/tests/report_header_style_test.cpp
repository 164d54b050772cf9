/*
 * Compares the header fill of three reports, one per header style, with that of a list view, by
 * reading pixels of the parent window they share. SetUp stacks the four controls and gives each a
 * row, HeaderFillOf picks a point in a header that holds no text, and the tests compare the
 * colours found there. One test checks the styles set up at the start, the other a style changed
 * on controls already created.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeView>

#include <array>
#include <memory>
#include <string>

#include "platform/ui/controls/list_view.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/tests/report_test_support.h"
#include "platform/ui/testing/screenshot.h"

namespace ui {
namespace {

using report_test::RecordingParent;

// Report i starts at i * 70 and is 66 high, which leaves a gap of 4 pixels; the list view follows
// at 210.
constexpr int kBandHeight = 70;

// Three reports one below the other, one per header style, and a list view with the themed
// header below them: the lists of the console side by side.
class UiReportHeaderStyles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < reports.size(); ++i) {
      reports[i] = std::make_unique<ReportControl>();
      for (const char* caption : {"Name", "State", "Description"}) {
        ReportColumn column;
        // Read before the column is added, so the three columns get item indexes 0, 1 and 2.
        column.item_index = reports[i]->GetColumnCount();
        column.caption = caption;
        column.width = 120;
        reports[i]->AddColumn(column);
      }
      // The reports get their style before Create and the list view after it, so both orders are
      // exercised.
      reports[i]->SetHeaderStyle(kStyles[i]);
      const int top = static_cast<int>(i) * kBandHeight;
      ASSERT_TRUE(reports[i]->Create(&parent, 100 + static_cast<int>(i), "", Rect::FromSize(0, top, 400, kBandHeight - 4)));
      auto record = std::make_unique<ReportRecord>();
      record->AddItem(std::string(kNames[i]));
      record->AddItem("row");
      record->AddItem("one record");
      reports[i]->AddRecord(std::move(record));
      reports[i]->Populate();
    }
    ASSERT_TRUE(list.Create(&parent, 200, "", Rect::FromSize(0, 3 * kBandHeight, 400, kBandHeight - 4)));
    list.InsertColumn(0, "Target", 160);
    list.InsertColumn(1, "Themed list view", 200);
    list.InsertItem(0, "iqn.2026-12.local.lumivane:disk1");
    // Matches the style of reports[2], so the two fills can be compared directly.
    list.SetHeaderStyle(HeaderStyle::kThemed);
  }

  // A pixel of the control's header right of its first caption, where only the section's
  // fill shows (in the parent's pixels).
  Color HeaderFillOf(const Window& control) const {
    QWidget* widget = native::WidgetOf(control);
    // The control's widget may be the tree view itself or may contain it; both are accepted.
    auto* view = qobject_cast<QTreeView*>(widget);
    if (view == nullptr) view = widget->findChild<QTreeView*>();
    const QHeaderView* header = view->header();
    // 110 pixels into the first section is past its caption and still inside it, since the
    // sections are 120 wide in the reports and 160 in the list view.
    const QPoint at = header->mapTo(native::WidgetOf(parent), QPoint(header->sectionPosition(0) + 110, header->height() / 2));
    return testing::PixelAt(parent, Point{at.x(), at.y()});
  }

  // Position links the two arrays and the reports: kStyles[i] and kNames[i] belong to reports[i],
  // and the tests rely on 0 being flat, 1 explorer and 2 themed. Reordering one means reordering
  // the other.
  static constexpr std::array<HeaderStyle, 3> kStyles{HeaderStyle::kFlat, HeaderStyle::kExplorer, HeaderStyle::kThemed};
  static constexpr std::array<const char*, 3> kNames{"flat", "explorer", "themed"};
  // Declared before the controls, so it is destroyed after them.
  RecordingParent parent;
  std::array<std::unique_ptr<ReportControl>, 3> reports;
  ListView list;
};

TEST_F(UiReportHeaderStyles, EachStylePaintsItsOwnHeaderAndTheListViewWearsTheThemedOne) {
  const Color flat = HeaderFillOf(*reports[0]);
  const Color explorer = HeaderFillOf(*reports[1]);
  const Color themed = HeaderFillOf(*reports[2]);
  EXPECT_EQ(explorer, (Color{255, 255, 255}));
  // The themed band is blue: blue above red, and no longer the explorer's white.
  EXPECT_GT(themed.blue, themed.red + 20);
  EXPECT_NE(flat, explorer);
  EXPECT_NE(flat, themed);
  EXPECT_EQ(HeaderFillOf(list), themed);
  EXPECT_EQ(reports[2]->GetHeaderStyle(), HeaderStyle::kThemed);
  EXPECT_EQ(list.GetHeaderStyle(), HeaderStyle::kThemed);
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("header_styles")));
}

TEST_F(UiReportHeaderStyles, AStyleChangedOnAShownListTakesAtOnceAndFlatGivesTheKitsLookBack) {
  // Taken before anything changes, as the reference for the return to flat.
  const Color flat = HeaderFillOf(*reports[0]);
  reports[0]->SetHeaderStyle(HeaderStyle::kExplorer);
  EXPECT_EQ(HeaderFillOf(*reports[0]), (Color{255, 255, 255}));
  reports[0]->SetHeaderStyle(HeaderStyle::kFlat);
  list.SetHeaderStyle(HeaderStyle::kFlat);
  EXPECT_EQ(HeaderFillOf(*reports[0]), flat);
  // The list view began with the themed header, so an equal fill shows that nothing of the theme
  // is left.
  EXPECT_EQ(HeaderFillOf(list), flat);
}

}  // namespace
}  // namespace ui
