/*
 * Exercises the list view through simulated clicks, direct calls and pictures of the drawn widget.
 * The fixture builds a list of four rows whose parent can veto a change of state: the list asks
 * with a changing notice, and reports a changed notice if the answer is 0. Drawing is checked by
 * saving a screenshot, loading it back and reading pixels inside cell rectangles obtained from the
 * underlying QTreeWidget. Several tests insert or delete columns to show that text, alignment and
 * progress bars travel with their column.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QTreeWidget>

#include "platform/ui/controls/list_view.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/native.h"
#include "platform/ui/controls/tests/parent_window.h"

namespace ui {
namespace {

using test_support::ParentWindow;

constexpr Color kGrey{0x80, 0x80, 0x80};
constexpr Color kWhite{0xFF, 0xFF, 0xFF};

// A list with check boxes whose third row cannot be chosen, refused by the parent the way the
// console's wizard pages refuse rows with their own colours.
class ListViewTest : public ::testing::Test {
 protected:
  // Row 2 is marked by its colours alone: the handler refuses changes on a row that has row
  // colours. The handler captures this, so it relies on the fixture's list being alive whenever a
  // notice arrives.
  void SetUp() override {
    ASSERT_TRUE(list.Create(&parent, 3000, "", Rect::FromSize(0, 0, 300, 200), cs::kCheckBoxes));
    list.InsertColumn(0, "Device", 120);
    list.InsertColumn(1, "Size", 80, ListView::Align::kRight);
    for (const char* name : {"img1", "img2", "locked", "img4"}) list.InsertItem(-1, name);
    list.SetItemText(0, 1, "1 GB");
    list.SetRowColors(2, kGrey, kWhite);
    parent.on_notify = [this](NotifyHeader& header) -> intptr_t {
      if (header.code != nm::kListItemChanging) return 0;
      // The cast is valid just for list view notices, so the code has to be checked first.
      auto& notice = reinterpret_cast<NotifyListView&>(header);
      if (!list.HasRowColors(notice.item)) return 0;
      // Only a change that would select or check the row is refused. Deselecting or unchecking a
      // coloured row passes, since neither condition holds for the new state.
      const bool selects = (notice.new_state & lvis::kSelected) != 0;
      // The check mark is a value held in several bits of the state, so it is compared under its
      // mask instead of being tested as a single flag.
      const bool checks = (notice.new_state & lvis::kStateImageMask) == lvis::kChecked;
      return selects || checks ? 1 : 0;
    };
  }
  // Declared before the list, so the list is destroyed first, while its parent still exists.
  ParentWindow parent;
  ListView list;
};

TEST_F(ListViewTest, ClicksGoThroughChangingAndChangedAndARefusedChangeLeavesTheRowAsItWas) {
  struct Case {
    const char* what;
    std::function<void(ListView&)> act;
    int selected;            // the selected row afterwards (-1 none)
    bool row2_checked;
    // Selecting row 1 and then row 3 gives 1, 1, 3: row 1 selected, row 1 deselected, row 3
    // selected. With the refused row 2 as the second click it is just 1, 1, and no row ends up
    // selected.
    std::vector<int> changed_rows;  // rows of the item-changed notices, in order
  };
  const Case cases[] = {
      {"select a row", [](ListView& l) { l.ClickRow(1); }, 1, false, {1}},
      {"select another row: the first is deselected first", [](ListView& l) { l.ClickRow(1); l.ClickRow(3); }, 3, false, {1, 1, 3}},
      {"a greyed row is not selected; the row selected before was let go first",
       [](ListView& l) { l.ClickRow(1); l.ClickRow(2); }, -1, false, {1, 1}},
      {"a greyed row's box stays unchecked", [](ListView& l) { l.ClickCheckBox(2); }, -1, false, {}},
      {"the program's change takes the same road", [](ListView& l) { l.SetCheck(2, true); }, -1, false, {}},
  };
  for (const Case& c : cases) {
    // All cases share the fixture's list, so the selection left by the previous one is removed
    // first. The notices this causes are then cleared, before the case itself acts.
    list.SetItemState(-1, 0, lvis::kSelected);
    parent.list_notices.clear();
    c.act(list);
    EXPECT_EQ(list.GetNextSelectedItem(-1), c.selected) << c.what;
    EXPECT_EQ(list.GetCheck(2), c.row2_checked) << c.what;
    std::vector<int> changed;
    // The parent records the changing notices too; filtering them out leaves the changes that
    // really took place.
    for (const NotifyListView& n : parent.list_notices) {
      if (n.header.code == nm::kListItemChanged) changed.push_back(n.item);
    }
    EXPECT_EQ(changed, c.changed_rows) << c.what;
  }
}

TEST_F(ListViewTest, CheckingARowReportsTheStateImageChangeAndTheMarkFollowsDeletions) {
  list.ClickCheckBox(0);
  EXPECT_TRUE(list.GetCheck(0));
  ASSERT_EQ(parent.list_notices.size(), 2u);
  // A reference into the parent's vector, so it must be read before the list reports anything
  // more.
  const NotifyListView& changed = parent.list_notices[1];
  EXPECT_EQ(changed.header.code, nm::kListItemChanged);
  EXPECT_EQ(changed.header.id_from, 3000);
  EXPECT_EQ(changed.old_state & lvis::kStateImageMask, lvis::kUnchecked);
  EXPECT_EQ(changed.new_state & lvis::kStateImageMask, lvis::kChecked);
  EXPECT_EQ(changed.changed, kListChangedState);

  // The setter returns the previous mark, -1 for none. The mark follows its row: deleting row 1
  // moves it from 3 to 2, and deleting the marked row itself resets it to -1.
  EXPECT_EQ(list.SetSelectionMark(3), -1);
  list.DeleteItem(1);
  EXPECT_EQ(list.GetSelectionMark(), 2);
  list.DeleteItem(2);
  EXPECT_EQ(list.GetSelectionMark(), -1);
  EXPECT_EQ(list.GetItemText(0, 1), "1 GB");
}

TEST_F(ListViewTest, AHeaderClickIsReportedAsTheHeadersNoticeAndTheColumnClick) {
  list.ClickHeader(1);
  EXPECT_EQ(parent.header_clicks, (std::vector<int>{1}));
  EXPECT_EQ(list.GetColumnText(1), "Size");
  // Inserting in the middle shifts the later columns with their cells, so "Size" and its "1 GB"
  // are now found at index 2.
  list.InsertColumn(1, "Type", 60);
  EXPECT_EQ(list.GetColumnText(2), "Size");
  EXPECT_EQ(list.GetItemText(0, 2), "1 GB");
}

// A drag on a column's right border in the header, as the user widens a column: a fixed column
// keeps its width (a hidden one of 0 pixels stays hidden), another takes the drag.
TEST_F(ListViewTest, AFixedColumnKeepsItsWidthUnderTheUsersDrag) {
  list.InsertColumn(2, "", 0);
  ASSERT_TRUE(list.SetColumnFixedWidth(2, true));
  // There is no column 7, so the call reports failure.
  EXPECT_FALSE(list.SetColumnFixedWidth(7, true));
  EXPECT_TRUE(list.IsColumnFixedWidth(2));
  EXPECT_FALSE(list.IsColumnFixedWidth(1));
  list.Show(true);
  auto* tree = qobject_cast<QTreeWidget*>(native::WidgetOf(list));
  ASSERT_NE(tree, nullptr);
  QHeaderView* header = tree->header();
  // Sends press, move and release straight to the header's viewport, as its mouse handling expects
  // them. The grip is the last pixel of the section: for the hidden column, behind widths of 120
  // and 80, that is 200 + 0 - 1 = 199, which belongs to "Size". Dragging it by 40 therefore makes
  // "Size" 120 wide.
  const auto drag = [&](int column, int by) {
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const QPoint from(edge, header->height() / 2);
    const QPoint to(edge + by, header->height() / 2);
    QWidget* port = header->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, from, port->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &press);
    // A move names no button as its cause but carries the left one as held; the release below is
    // the reverse.
    QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, port->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(port, &release);
  };
  // The hidden column's edge is the visible one's: the drag there widens "Size", never it.
  drag(2, 40);
  EXPECT_EQ(list.GetColumnWidth(2), 0) << "the hidden column stays hidden";
  EXPECT_EQ(list.GetColumnWidth(1), 120) << "a column of the user's takes the drag";
  EXPECT_TRUE(list.SetColumnWidth(2, 30)) << "the program still sets it";
  EXPECT_EQ(list.GetColumnWidth(2), 30);
}

// The leftmost and rightmost columns of dark pixels (text) inside `cell` of the screenshot.
std::pair<int, int> InkSpan(const QImage& shot, const QRect& cell) {
  // Both values stay -1 if the cell has no dark pixel, so callers must check before using them.
  int first = -1;
  int last = -1;
  for (int x = cell.left(); x <= cell.right(); ++x) {
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      // One dark pixel is enough for a column to count, hence the break. The threshold of 96 out
      // of 255 passes over light backgrounds and the faint edges of smoothed letters.
      if (qGray(shot.pixel(x, y)) < 96) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

TEST_F(ListViewTest, CellsOfARightAlignedColumnAreRightAlignedAndKeepItWhenColumnsMove) {
  list.SetItemText(1, 1, "250 GB");
  list.InsertColumn(1, "Type", 60);  // Size moves to column 2 and keeps its alignment
  list.SetItemText(0, 1, "image");
  auto* tree = dynamic_cast<QTreeWidget*>(native::WidgetOf(list));
  ASSERT_NE(tree, nullptr);
  const std::string path = testing::ScreenshotPath("controls/list_view_alignment");
  ASSERT_TRUE(testing::SaveScreenshot(list, path));
  const QImage shot(QString::fromStdString(path));
  // visualRect answers in viewport coordinates, but the picture covers the whole widget including
  // the header, so cells must be shifted by the viewport's position.
  const QPoint viewport = tree->viewport()->mapTo(tree, QPoint(0, 0));
  for (int row : {0, 1}) {
    const QRect size_cell = tree->visualRect(tree->model()->index(row, 2)).translated(viewport);
    const auto [first, last] = InkSpan(shot, size_cell.adjusted(0, 1, 0, -1));
    // Stops here if no text was found, since -1 would make the comparisons below meaningless.
    ASSERT_GE(first, 0) << "row " << row << " shows its size";
    EXPECT_GT(first, size_cell.center().x()) << "row " << row << ": the text sits at the right";
    EXPECT_GE(last, size_cell.right() - 8) << "row " << row << ": up to the right edge";
    const QRect type_cell = tree->visualRect(tree->model()->index(row, 1)).translated(viewport);
    // Row 1 was given no text in the "Type" column, so there is nothing to measure there.
    if (row == 0) {
      const auto [type_first, type_last] = InkSpan(shot, type_cell.adjusted(0, 1, 0, -1));
      EXPECT_LT(type_first, type_cell.center().x()) << "a left-aligned column stays left";
    }
  }
  list.DeleteColumn(1);
  // The alignment value also holds vertical flags; the mask leaves the horizontal part to compare.
  EXPECT_EQ(tree->headerItem()->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight) << "deleting a column shifts back";
}

TEST_F(ListViewTest, RowsShowTheIconsOfTheirImageListAtItsSize) {
  // A local of the test, so it goes before the fixture's list does. The list is detached from it
  // by SetImageList(nullptr) below.
  ImageManager images;
  // The picture is 32 pixels wide while the list is told 16, so a count of exactly 16 * 16 = 256
  // green pixels proves that it was scaled to the list's size.
  QImage green(32, 32, QImage::Format_ARGB32);
  green.fill(Qt::darkGreen);
  ASSERT_TRUE(images.SetIcon(33927, native::ImageFrom(green)));
  EXPECT_EQ(list.GetItemImage(0), ListView::kNoImage);
  list.SetImageList(&images, 16);
  EXPECT_EQ(list.InsertItem(-1, "with icon", 33927), 4);
  EXPECT_TRUE(list.SetItemImage(1, 33927));
  EXPECT_FALSE(list.SetItemImage(9, 33927));
  EXPECT_EQ(list.GetItemImage(4), 33927);
  auto* tree = dynamic_cast<QTreeWidget*>(native::WidgetOf(list));
  const std::string path = testing::ScreenshotPath("controls/list_view_icons");
  ASSERT_TRUE(testing::SaveScreenshot(list, path));
  const QImage shot(QString::fromStdString(path));
  const QPoint viewport = tree->viewport()->mapTo(tree, QPoint(0, 0));
  // Counts in the saved picture, not in the live list. That is why the count is unchanged after
  // the image list is removed, and a fresh grab is needed to see the icons gone.
  auto green_in_row = [&](int row) {
    const QRect cell = tree->visualRect(tree->model()->index(row, 0)).translated(viewport);
    int count = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x <= cell.right(); ++x) count += shot.pixel(x, y) == QColor(Qt::darkGreen).rgb() ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(green_in_row(4), 16 * 16) << "the icon at the list's size";
  EXPECT_EQ(green_in_row(1), 16 * 16);
  EXPECT_EQ(green_in_row(0), 0) << "a row without an icon";
  list.SetImageList(nullptr);
  EXPECT_EQ(green_in_row(4), 16 * 16) << "the saved picture keeps it";
  EXPECT_TRUE(native::WidgetOf(list)->grab().toImage() != shot) << "without the image list the icons go";
}

TEST_F(ListViewTest, AProgressCellDrawsItsShareAsABarAndKeepsItsText) {
  // Widened so that a share is easy to measure: 40 % of 160 pixels is about 64.
  list.SetColumnWidth(1, 160);
  ASSERT_TRUE(list.SetItemProgress(1, 1, 40));
  // Values above 100 are accepted and cut to 100, whereas -1 stands for a cell without a bar, both
  // when read and when set.
  ASSERT_TRUE(list.SetItemProgress(3, 1, 250));
  EXPECT_FALSE(list.SetItemProgress(9, 1, 40)) << "no such row";
  EXPECT_EQ(list.GetItemProgress(1, 1), 40);
  EXPECT_EQ(list.GetItemProgress(3, 1), 100) << "more than all is all";
  EXPECT_EQ(list.GetItemProgress(0, 1), -1);
  list.SetItemText(1, 1, "40 %");
  EXPECT_EQ(list.GetItemText(1, 1), "40 %") << "the text stays for readers";
  auto* tree = dynamic_cast<QTreeWidget*>(native::WidgetOf(list));
  const std::string path = testing::ScreenshotPath("controls/list_view_progress");
  ASSERT_TRUE(testing::SaveScreenshot(list, path));
  const QImage shot(QString::fromStdString(path));
  const QPoint viewport = tree->viewport()->mapTo(tree, QPoint(0, 0));
  // The share of the cell's middle line in the bar's colour: the style's highlight.
  const QColor fill = tree->palette().color(QPalette::Highlight);
  // Samples a single line of pixels through the middle of the cell. A pixel counts if its three
  // channels differ from the highlight colour by less than 60 in total; text drawn over the bar
  // can hide some, so the results are compared loosely, 0.28 to 0.52 for 40 %.
  auto filled = [&](int row) {
    const QRect cell = tree->visualRect(tree->model()->index(row, 1)).translated(viewport);
    const int y = cell.center().y();
    int count = 0;
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      count += std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) < 60 ? 1 : 0;
    }
    return static_cast<double>(count) / cell.width();
  };
  EXPECT_NEAR(filled(1), 0.40, 0.12) << "40 % of the cell";
  EXPECT_GT(filled(3), 0.8) << "a full bar";
  EXPECT_LT(filled(0), 0.05) << "a plain cell";
  list.SetItemProgress(1, 1, -1);
  EXPECT_EQ(list.GetItemProgress(1, 1), -1);
  // A column inserted before it moves the bar with its cell.
  list.SetItemProgress(1, 1, 40);
  // The bar set at column 1 is now found at column 2 and column 1 has none; deleting the new
  // column brings it back.
  list.InsertColumn(0, "First", 40);
  EXPECT_EQ(list.GetItemProgress(1, 2), 40);
  EXPECT_EQ(list.GetItemProgress(1, 1), -1);
  list.DeleteColumn(0);
  EXPECT_EQ(list.GetItemProgress(1, 1), 40);
}

}  // namespace
}  // namespace ui
