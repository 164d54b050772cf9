/*
 * Draws a small tree report with two columns and five rows, then checks its looks by counting or
 * sampling pixels in a picture of the control. The tests change a setting, take a fresh picture
 * through the fixture and measure it against cell rectangles asked of the report, so a picture
 * shows just the settings made before it. The header test works without pictures: it reads the
 * view's state, the sort order and the notices recorded by the parent. Image pixels and cell
 * rectangles are treated as one coordinate system, which holds while a widget pixel is one image
 * pixel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QTreeView>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/tests/report_test_support.h"
#include "platform/ui/testing/screenshot.h"

namespace ui {
namespace {

using report_test::RecordingParent;
using report_test::ViewOf;

constexpr Color kGrid{0x20, 0x90, 0x40};

// Two columns of rows, the first a tree column with children under row "b".
class UiReportLooks : public ::testing::Test {
 protected:
  // The tests address rows by number, so the order made here matters: a is row 0, b is 1, its
  // children b1 and b2 are 2 and 3, and c is 4. The five rows of 20 pixels need 100 of the
  // control's 220, and the columns 300 of its 320.
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      ReportColumn column;
      column.caption = i == 0 ? "Name" : "Size";
      column.item_index = i;
      column.width = 150;
      column.tree_column = i == 0;
      report.AddColumn(column);
    }
    report.SetRowHeight(20);
    ASSERT_TRUE(report.Create(&parent, 302, "", Rect::FromSize(0, 0, 320, 220)));
    for (const char* name : {"a", "b", "c"}) {
      auto record = std::make_unique<ReportRecord>();
      record->AddItem(name);
      record->AddItem(std::string(name) + " size");
      if (std::string(name) == "b") {
        // The children get one item each, so their cells in the second column hold no text. The
        // grid line test measures under such a cell.
        for (const char* child : {"b1", "b2"}) record->AddChild(std::make_unique<ReportRecord>())->AddItem(child);
        // Rows 2 and 3 are the children just because b starts expanded; collapsed, it would leave
        // c as row 2.
        record->SetExpanded(true);
      }
      report.AddRecord(std::move(record));
    }
    report.Populate();
  }
  // Pending events run first, so that repaints and layout changes queued by the last setting are
  // done before the control is grabbed. Each call renders anew; a picture taken earlier doesn't
  // change.
  QImage Picture() {
    QApplication::processEvents();
    return native::WidgetOf(report)->grab().toImage();
  }
  // The colours along one line of the control's picture.
  static std::vector<QColor> Row(const QImage& image, int y, int from, int to) {
    std::vector<QColor> out;
    for (int x = from; x < to; ++x) out.push_back(image.pixelColor(x, y));
    return out;
  }

  // Members are destroyed in reverse order, so the report goes before the parent window it was
  // created in.
  RecordingParent parent;
  ReportControl report;
};

TEST_F(UiReportLooks, GridLinesDrawInTheirStyleAndColour) {
  struct Case {
    ReportLineStyle style;
    bool all_grid;   // every pixel of the line is the grid colour
    bool any_grid;   // some pixel is
  };
  // The two flags tell the three styles apart: none gives no grid pixel, solid gives nothing else,
  // and dotted gives some but not all.
  const QColor grid(kGrid.red, kGrid.green, kGrid.blue);
  for (const Case c : {Case{ReportLineStyle::kNone, false, false}, Case{ReportLineStyle::kSolid, true, true},
                       Case{ReportLineStyle::kDotted, false, true}}) {
    report.SetGridColor(kGrid);
    report.SetGridLines(c.style, c.style);
    const QImage image = Picture();
    // (Not the first row: the focused row's frame covers its bottom.)
    const Rect first = report.GetCellRect(3, 1);
    // A rectangle's bottom and right lie just outside it, so bottom - 1 is the cell's last pixel
    // line, where the grid is drawn. Two pixels are left off at either end to keep the vertical
    // lines out of the count.
    const std::vector<QColor> under = Row(image, first.bottom - 1, first.left + 2, first.right - 2);
    const auto count = std::count(under.begin(), under.end(), grid);
    EXPECT_EQ(count == static_cast<long>(under.size()), c.all_grid) << static_cast<int>(c.style);
    EXPECT_EQ(count > 0, c.any_grid) << static_cast<int>(c.style);
    // Between the columns: the first cell's right edge.
    const Rect left = report.GetCellRect(2, 0);
    int edge = 0;
    // The same check downwards along the cell's last pixel column. Skipping two pixels at the top
    // and two at the bottom leaves height - 4 to match, which is 16 for a cell 20 high.
    for (int y = left.top + 2; y < left.bottom - 2; ++y) edge += image.pixelColor(left.right - 1, y) == grid ? 1 : 0;
    EXPECT_EQ(edge == left.bottom - left.top - 4, c.all_grid) << static_cast<int>(c.style);
    EXPECT_EQ(edge > 0, c.any_grid) << static_cast<int>(c.style);
  }
  report.SetTreeLines(ReportLineStyle::kDotted);
  report.SetGridLines(ReportLineStyle::kSolid, ReportLineStyle::kNone);
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("ui", "report_grid_lines")));
}

TEST_F(UiReportLooks, DottedTreeLinesJoinTheChildrenToTheirParent) {
  const QColor line = ViewOf(report)->palette().color(QPalette::Mid);
  // Counts line-coloured pixels in the indentation of a row, the strip between the control's left
  // edge and the start of its first cell. A new picture is taken per call, so the same lambda
  // serves before and after the style is set.
  const auto lines_left_of = [&](int row) {
    const QImage image = Picture();
    const Rect cell = report.GetCellRect(row, 0);
    int found = 0;
    for (int y = cell.top; y < cell.bottom; ++y) {
      // (From x 2: the frame is drawn in the same colour.)
      for (int x = 2; x < cell.left; ++x) found += image.pixel(x, y) == line.rgb() ? 1 : 0;
    }
    return found;
  };
  EXPECT_EQ(lines_left_of(2), 0) << "no lines by default";
  report.SetTreeLines(ReportLineStyle::kDotted);
  EXPECT_GT(lines_left_of(2), 4) << "the first child's elbow";
  EXPECT_GT(lines_left_of(3), 4) << "the last child's elbow";
}

TEST_F(UiReportLooks, TheControlsOwnGlyphsReplaceTheExpandButtons) {
  ImageManager glyphs;
  // A glyph of one opaque colour can be counted exactly: 12 x 12 gives 144 matching pixels if it
  // is drawn unscaled and uncovered, and fewer if it is clipped or blended.
  const auto plain = [](QColor color) {
    QImage pixels(12, 12, QImage::Format_ARGB32);
    pixels.fill(color);
    return native::ImageFrom(pixels);
  };
  constexpr uint32_t kCollapsed = 33912;
  constexpr uint32_t kExpanded = 33913;
  glyphs.SetIcon(kCollapsed, plain(Qt::red));
  glyphs.SetIcon(kExpanded, plain(Qt::green));
  report.SetImageManager(&glyphs);
  report.SetTreeGlyphs(kCollapsed, kExpanded);
  // The colours left of row b's cell: its expand button.
  const auto button = [&](int row) {
    const QImage image = Picture();
    const Rect cell = report.GetCellRect(row, 0);
    int red = 0;
    int green = 0;
    for (int y = cell.top; y < cell.bottom; ++y) {
      for (int x = 2; x < cell.left; ++x) {
        red += image.pixel(x, y) == QColor(Qt::red).rgb() ? 1 : 0;
        green += image.pixel(x, y) == QColor(Qt::green).rgb() ? 1 : 0;
      }
    }
    // Red stands for the collapsed glyph and green for the expanded one, so the pair tells both
    // which glyph was drawn and that the other was not.
    return std::pair{red, green};
  };
  EXPECT_EQ(button(1), std::pair(0, 144)) << "expanded: the whole 12 x 12 expanded glyph";
  EXPECT_EQ(button(0), std::pair(0, 0)) << "a row without children has none";
  // Collapsing b keeps it at row 1, so the next check looks at the same button and now expects the
  // red glyph.
  ASSERT_TRUE(report.ExpandRow(1, false));
  EXPECT_EQ(button(1), std::pair(144, 0));
  report.SetTreeGlyphs(0, 0);
  EXPECT_EQ(button(1), std::pair(0, 0)) << "the style's own button again";
}

TEST_F(UiReportLooks, SelectionColoursFollowTheFocus) {
  const Color focused{203, 228, 245};
  const Color unfocused{231, 232, 232};
  report.SetSelectionColors(focused, unfocused, Color{0, 0, 0});
  report.SetFocusedRow(0);
  const auto back = [&] {
    const QImage image = Picture();
    const Rect cell = report.GetCellRect(0, 1);
    // The sample lies 6 pixels from the right edge and 3 below the top, away from the short text
    // at the left of the cell and from the border lines.
    const QColor c = image.pixelColor(cell.right - 6, cell.top + 3);
    return Color{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
  };
  // (The style blends a little of its own into the band: within 4 of each part.)
  const auto near = [](Color a, Color b) {
    // The tolerance still separates the two bands: their reds are 28 apart (203 and 231) and their
    // blues 13 (245 and 232). Their greens differ by just 4 and would not do alone.
    return std::abs(a.red - b.red) <= 4 && std::abs(a.green - b.green) <= 4 && std::abs(a.blue - b.blue) <= 4;
  };
  ViewOf(report)->setFocus();
  QApplication::processEvents();
  // The band's colour depends on real keyboard focus, so the test stops here if the view did not
  // get it, rather than report a wrong colour.
  ASSERT_TRUE(ViewOf(report)->hasFocus());
  EXPECT_TRUE(near(back(), focused));
  EXPECT_FALSE(near(back(), unfocused));
  ViewOf(report)->clearFocus();
  QApplication::processEvents();
  EXPECT_TRUE(near(back(), unfocused));
}

TEST_F(UiReportLooks, HeaderPermissionsDecideSortingAndReordering) {
  QHeaderView* header = ViewOf(report)->header();
  EXPECT_FALSE(header->sectionsMovable()) << "columns keep their places by default";
  report.AllowColumnReorder(true);
  EXPECT_TRUE(header->sectionsMovable());
  report.AllowColumnReorder(false);
  report.AllowColumnSort(false);
  // The signal is emitted directly, with no mouse involved, so this checks how the control answers
  // a header click and not whether the header would send one.
  emit header->sectionClicked(1);
  EXPECT_TRUE(report.sort_order().empty()) << "a click on a sortable column sorts nothing";
  EXPECT_TRUE(parent.NoticesWithCode(rn::kSortChanged).empty());
  report.AllowColumnSort(true);
  emit header->sectionClicked(1);
  ASSERT_EQ(report.sort_order().size(), 1u);
  // The section number and the item index agree because SetUp gives column i the item index i.
  EXPECT_EQ(report.sort_order().front().item_index, 1);
}

TEST_F(UiReportLooks, ALinkIsUnderlinedUnderThePointerInItsOwnCellAlone) {
  // The underline comes from the IsMouseOver trigger, so a rise in the pixel count after a mouse
  // move can be put down to hovering.
  const std::string link =
      "<Page><Page.Resources><Style x:Key='{x:Type Hyperlink}' TargetType='Hyperlink'>"
      "<Setter Property='TextDecorations' Value=''/><Style.Triggers><Trigger Property='IsMouseOver' Value='True'>"
      "<Trigger.Setters><Setter Property='TextDecorations' Value='Underline'/></Trigger.Setters></Trigger>"
      "</Style.Triggers></Style></Page.Resources><TextBlock><Hyperlink Foreground='#0045AA'>Edit Permission"
      "</Hyperlink></TextBlock></Page>";
  // Rows 0 and 4 show the same markup (one shared document until the pointer comes).
  for (const int row : {0, 4}) report.GetRow(row)->record->GetItem(1)->markup = link;
  report.RedrawRows();
  const auto link_pixels = [&](int row) {
    const QImage image = Picture();
    const Rect cell = report.GetCellRect(row, 1);
    int count = 0;
    for (int y = cell.top; y < cell.bottom; ++y) {
      for (int x = cell.left; x < cell.right; ++x) {
        // The link's blue, or a blend of it with the white (the text's smoothed edges).
        const QColor c = image.pixelColor(x, y);
        // The link colour (0, 69, 170) passes, as 170 is above 0 + 60 and above 69 + 30. Half
        // blended with white it is about (128, 162, 212) and still passes, with 212 above 188 and
        // 192. White fails, since 255 is not above 315.
        count += c.blue() > c.red() + 60 && c.blue() > c.green() + 30 ? 1 : 0;
      }
    }
    return count;
  };
  // Both counts are taken before the pointer moves and serve as the baseline for the later
  // comparisons, so the test needs no fixed pixel numbers that would depend on the font.
  const int plain = link_pixels(0);
  const int other = link_pixels(4);
  ASSERT_GT(plain, 0) << "the link shows";
  QTreeView* view = ViewOf(report);
  const auto move_to = [&](Point client) {
    // Cell rectangles are in the control's coordinates while the event goes to the view's
    // viewport, which starts elsewhere, so the point is mapped first. No button is held: this is a
    // hover, not a drag.
    const QPoint at = view->viewport()->mapFrom(native::WidgetOf(report), QPoint(client.x, client.y));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
  };
  const Rect cell = report.GetCellRect(0, 1);
  move_to({cell.left + 12, (cell.top + cell.bottom) / 2});
  const int hovered = link_pixels(0);
  EXPECT_GT(hovered, plain + 10) << "underlined under the pointer";
  EXPECT_EQ(link_pixels(4), other) << "the other row's same link stays as it was";
  EXPECT_TRUE(testing::SaveScreenshot(parent, testing::ScreenshotPath("ui", "report_link_hover")));
  // Three pixels from the right edge is past the end of the text but inside the cell, so the
  // underline must follow the link's own area and not the cell's.
  move_to({cell.right - 3, (cell.top + cell.bottom) / 2});
  EXPECT_EQ(link_pixels(0), plain) << "off the link, in the same cell";
  move_to({cell.left + 12, (cell.top + cell.bottom) / 2});
  EXPECT_GT(link_pixels(0), plain);
  // The pointer is on the link again at this point, and the leave event goes to the view itself,
  // not to the viewport that gets the moves.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  EXPECT_EQ(link_pixels(0), plain) << "gone with the pointer";
  // The rows rebuilt under the pointer: nothing of the old cell is kept.
  move_to({cell.left + 12, (cell.top + cell.bottom) / 2});
  report.Populate();
  EXPECT_EQ(link_pixels(0), plain);
}

}  // namespace
}  // namespace ui
