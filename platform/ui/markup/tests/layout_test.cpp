/*
 * Checks where the layout engine puts elements, in whole pixels and without a window. A test
 * typically hands markup to LaidOut, which parses it and lays it out into a 400 by 300 area, then
 * compares boxes looked up by Name with worked-out edges. Text sizes depend on the installed
 * fonts, so those expectations come from TextSize or from relations between lines. Tests that
 * change text, visibility or markup call Layout again before reading boxes; scrolling moves the
 * boxes without that call.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <cmath>

#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/markup/grid.h"
#include "platform/ui/markup/scroll_viewer.h"
#include "platform/ui/markup/text_block.h"
#include "platform/ui/markup/tests/markup_test_support.h"

namespace ui::markup {
namespace {

using test_support::LaidOut;

struct Expected {
  const char* name;
  Rect box;
};

// A Name the document lacks makes Box return -1 on all four edges, so a misspelt name fails as a
// mismatch. EXPECT instead of ASSERT lets the remaining boxes be checked after a wrong one.
void ExpectBoxes(const LaidOut& laid_out, std::initializer_list<Expected> expected) {
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const Rect box = laid_out.Box(e.name);
    EXPECT_EQ(box, e.box) << box.left << "," << box.top << " - " << box.right << "," << box.bottom;
  }
}

// A line of text in the renderer's default face at `size` pixels, as the toolkit measures it.
Size TextSize(const QString& text, int size, int weight = 400) {
  // Qt fonts need an application object, so call this only after a LaidOut or
  // testing::TestApplication() has been made.
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  const QFontMetricsF metrics(font);
  // Fractions round up to whole pixels: an advance of 42.3 gives 43. Taking off 1e-6 first keeps
  // rounding noise from adding a pixel, so 42.0000001 still gives 42.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text) - 1e-6)),
          static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() - 1e-6))};
}

TEST(MarkupLayout, StackPanelsStackWithMarginsAndAlignments) {
  const LaidOut vertical(
      "<StackPanel Margin='10,5,0,0'>"
      "<Border Name='a' Height='20'/>"
      "<Border Name='b' Height='30' Margin='4,2,6,8' Width='50' HorizontalAlignment='Right'/>"
      "<Border Name='c' Height='10' Width='40' HorizontalAlignment='Center'/>"
      "<Border Name='d' Height='10' Width='40' Margin='-5,0,0,0' HorizontalAlignment='Left'/>"
      "</StackPanel>");
  // Boxes are left, top, right, bottom in document coordinates. b ends at 400 - 6 = 394 and starts
  // 50 earlier; its bottom margin of 8 moves c from 57 to 65. c is centred in the 390 pixels
  // beside the panel's margin: 10 + (390 - 40) / 2 = 185. The negative margin pulls d left of the
  // panel's content, to 5.
  ExpectBoxes(vertical, {{"a", {10, 5, 400, 25}},
                         {"b", {344, 27, 394, 57}},
                         {"c", {185, 65, 225, 75}},
                         {"d", {5, 75, 45, 85}}});

  const LaidOut horizontal(
      "<StackPanel Orientation='Horizontal' Height='40' VerticalAlignment='Top'>"
      "<Border Name='a' Width='30'/>"
      "<Border Name='b' Width='20' Height='10' VerticalAlignment='Center' Margin='5,0,5,0'/>"
      "<Border Name='c' Width='25' Height='12' VerticalAlignment='Bottom'/>"
      "</StackPanel>");
  // b starts at 30 + 5 and c at 55 + 5. Across the 40 pixels b is centred at (40 - 10) / 2 = 15,
  // while a, with no Height, fills them.
  ExpectBoxes(horizontal, {{"a", {0, 0, 30, 40}}, {"b", {35, 15, 55, 25}}, {"c", {60, 28, 85, 40}}});
}

TEST(MarkupLayout, GridSizesPixelAutoAndStarDefinitionsAndPlacesCells) {
  const LaidOut laid_out(
      "<Grid Name='g' Width='300' VerticalAlignment='Top'>"
      "<Grid.ColumnDefinitions><ColumnDefinition Width='50'/><ColumnDefinition Width='Auto'/>"
      "<ColumnDefinition/><ColumnDefinition Width='2*'/></Grid.ColumnDefinitions>"
      "<Grid.RowDefinitions><RowDefinition Height='Auto'/><RowDefinition MinHeight='20'/>"
      "<RowDefinition Height='15'/></Grid.RowDefinitions>"
      "<Border Name='auto' Grid.Column='1' Width='40' Height='12'/>"
      "<Border Name='star1' Grid.Column='2' Grid.Row='1'/>"
      "<Border Name='star2' Grid.Column='3' Grid.Row='2'/>"
      "<Border Name='span' Grid.Row='1' Grid.ColumnSpan='2' Height='8' VerticalAlignment='Top'/>"
      "<Border Name='far' Grid.Column='9' Grid.Row='9'/>"
      "</Grid>");
  const auto* grid = laid_out.Find<Grid>("g");
  ASSERT_NE(grid, nullptr);
  // The pixel and Auto columns take 50 + 40 first; the star columns share the remaining 210 as 1
  // to 2, giving 70 and 140.
  EXPECT_EQ(grid->column_sizes(), (std::vector<int>{50, 40, 70, 140}));
  // The grid does not stretch vertically, so its star row goes by content. That is only 8 high,
  // and MinHeight lifts it to 20.
  EXPECT_EQ(grid->row_sizes(), (std::vector<int>{12, 20, 15}));
  // far names a column and row past the end and lands in the last cell, the same box as star2.
  ExpectBoxes(laid_out, {{"g", {0, 0, 300, 47}},
                         {"auto", {50, 0, 90, 12}},
                         {"star1", {90, 12, 160, 32}},
                         {"star2", {160, 32, 300, 47}},
                         {"span", {0, 12, 90, 20}},
                         {"far", {160, 32, 300, 47}}});
}

TEST(MarkupLayout, GridStarColumnsShrinkToContentWhereTheGridDoesNotStretch) {
  const LaidOut laid_out(
      "<Grid Name='g' HorizontalAlignment='Left' VerticalAlignment='Top'>"
      "<Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition/></Grid.ColumnDefinitions>"
      "<Border Name='a' Width='30' Height='10'/><Border Name='b' Grid.Column='1' Width='45' Height='10'/>"
      "</Grid>");
  // The star column gets the 45 pixels b needs, not the 370 left over in the area, so g is 30 + 45
  // = 75 wide.
  ExpectBoxes(laid_out, {{"g", {0, 0, 75, 10}}, {"a", {0, 0, 30, 10}}, {"b", {30, 0, 75, 10}}});
}

TEST(MarkupLayout, WrapPanelsCanvasesAndBordersPlaceTheirChildren) {
  const LaidOut wrap(
      "<WrapPanel Width='100' HorizontalAlignment='Left'>"
      "<Border Name='a' Width='40' Height='10'/><Border Name='b' Width='40' Height='20'/>"
      "<Border Name='c' Width='40' Height='10'/></WrapPanel>");
  // c would reach 120 in a panel of 100, so it starts a new line, at 20, below the taller b.
  ExpectBoxes(wrap, {{"a", {0, 0, 40, 10}}, {"b", {40, 0, 80, 20}}, {"c", {0, 20, 40, 30}}});

  // A canvas asks for no space: what follows it overlays its content.
  const LaidOut canvas(
      "<StackPanel><Canvas Name='canvas'><Border Name='in' Canvas.Left='15' Canvas.Top='4' Width='20' Height='6'/>"
      "<Border Name='label' Width='99'/></Canvas><Border Name='next' Height='5'/></StackPanel>");
  ExpectBoxes(canvas, {{"canvas", {0, 0, 400, 0}}, {"in", {15, 4, 35, 10}}, {"label", {0, 0, 99, 0}}, {"next", {0, 0, 400, 5}}});

  const LaidOut border(
      "<Border Name='frame' BorderThickness='2,3,4,5' Padding='1' HorizontalAlignment='Left' VerticalAlignment='Top'>"
      "<Border Name='inner' Width='10' Height='10'/></Border>");
  // Thickness reads left, top, right, bottom. With the padding of 1, inner starts at 2 + 1 and 3 +
  // 1, and frame is 3 + 10 + 5 = 18 wide and 4 + 10 + 6 = 20 high.
  ExpectBoxes(border, {{"frame", {0, 0, 18, 20}}, {"inner", {3, 4, 13, 14}}});
}

TEST(MarkupLayout, TextBlocksTakeTheSizeOfTheirTextAndWrapAtTheirWidth) {
  const QString words = QStringLiteral("Synchronization Channel");
  const LaidOut one_line("<StackPanel><TextBlock Name='t' FontSize='14' HorizontalAlignment='Left'>"
                         "Synchronization Channel</TextBlock><Border Name='below' Height='1'/></StackPanel>");
  const Size expected = TextSize(words, 14);
  ExpectBoxes(one_line, {{"t", Rect::FromSize(0, 0, expected.width, expected.height)},
                         {"below", Rect::FromSize(0, expected.height, 400, 1)}});

  const LaidOut padded("<TextBlock Name='t' FontSize='14' Padding='9, 6, 30, 7' HorizontalAlignment='Left' "
                       "VerticalAlignment='Top'>Synchronization Channel</TextBlock>");
  ExpectBoxes(padded, {{"t", Rect::FromSize(0, 0, expected.width + 39, expected.height + 13)}});

  const LaidOut wrapped("<TextBlock Name='t' Width='100' TextWrapping='Wrap' VerticalAlignment='Top'>"
                        "A pop-up text that is much longer than one line of a hundred pixels</TextBlock>");
  const auto* block = wrapped.Find<TextBlock>("t");
  ASSERT_NE(block, nullptr);
  const int line_height = TextSize(words, 12).height;
  // Where the lines break depends on the font, so only a lower bound and the relation of height to
  // line count are checked.
  EXPECT_GE(block->line_count(), 3u);
  EXPECT_EQ(block->bounds().Height(), static_cast<int>(block->line_count()) * line_height);
  for (size_t i = 0; i < block->line_count(); ++i) EXPECT_LE(block->line_bounds(i).Width(), 100) << "line " << i;

  // Without wrapping a long text stays on one line, and trimming cuts it at the width.
  const LaidOut trimmed("<TextBlock Name='t' MaxWidth='60' TextTrimming='CharacterEllipsis' "
                        "HorizontalAlignment='Left'>A long caption cut short</TextBlock>");
  const auto* cut = trimmed.Find<TextBlock>("t");
  EXPECT_EQ(cut->line_count(), 1u);
  // The cut line may end short of the limit, but the block itself takes the full MaxWidth.
  EXPECT_LE(cut->line_bounds(0).Width(), 60);
  EXPECT_EQ(cut->bounds().Width(), 60);
}

TEST(MarkupLayout, LineBreaksRunsAndAlignmentShapeTheLines) {
  const LaidOut laid_out("<TextBlock Name='t' Width='300' TextAlignment='Right' FontSize='18'>Title "
                         "<Run FontSize='14'>(remark)</Run><LineBreak/>second</TextBlock>");
  const auto* block = laid_out.Find<TextBlock>("t");
  ASSERT_EQ(block->line_count(), 2u);
  // The first line is as tall as its largest font; both end at the right edge.
  EXPECT_EQ(block->line_bounds(0).Height(), TextSize("x", 18).height);
  // Line bounds are in document coordinates, so the block's own left edge has to be added to its
  // width of 300.
  EXPECT_EQ(block->line_bounds(0).right, 300 + block->bounds().left);
  EXPECT_EQ(block->line_bounds(1).right, 300 + block->bounds().left);
  EXPECT_EQ(block->line_bounds(1).Width(), TextSize("second", 18).width);
}

TEST(MarkupLayout, InPlaceChangesLayOutAgainWithoutParsing) {
  LaidOut laid_out("<StackPanel Orientation='Horizontal' VerticalAlignment='Top'>"
                   "<TextBlock Name='t'>ab</TextBlock><Border Name='after' Width='10' Height='10'/></StackPanel>");
  Element* text = laid_out.document.FindName("t");
  Element* root_before = laid_out.document.root();
  int repaints = 0;
  laid_out.document.SetInvalidateCallback([&repaints] { ++repaints; });
  EXPECT_EQ(laid_out.Box("after").left, TextSize("ab", 12).width);

  text->SetText("a much longer caption");
  EXPECT_TRUE(laid_out.document.NeedsLayout());
  EXPECT_GE(repaints, 1);
  // The area is the one already in use; the pass is due because the text changed. Finding the same
  // root afterwards shows that the tree was kept, so pointers such as text remain usable.
  laid_out.document.Layout(laid_out.document.area());
  EXPECT_EQ(laid_out.document.root(), root_before);
  EXPECT_EQ(text->GetText(), "a much longer caption");
  EXPECT_EQ(laid_out.Box("after").left, TextSize("a much longer caption", 12).width);

  // A new colour needs a paint, not a layout.
  repaints = 0;
  laid_out.document.FindName("after")->SetBackground(Brush::Solid(Color32::Opaque(0xCD, 0xE6, 0xF7)));
  EXPECT_FALSE(laid_out.document.NeedsLayout());
  EXPECT_EQ(repaints, 1);

  // Collapsed takes no space, hidden keeps it.
  text->SetVisibility(Visibility::kCollapsed);
  laid_out.document.Layout(laid_out.document.area());
  EXPECT_EQ(laid_out.Box("after").left, 0);
  text->SetVisibility(Visibility::kHidden);
  laid_out.document.Layout(laid_out.document.area());
  EXPECT_EQ(laid_out.Box("after").left, TextSize("a much longer caption", 12).width);
}

TEST(MarkupLayout, ImagesTakeTheSizeOfTheirPictureFromTheContextOrTheResources) {
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  // Starts with empty markup so that the context exists and can be given picture 5 before an Image
  // refers to it.
  LaidOut laid_out("");
  laid_out.context.OwnImageManager().SetIcon(5, native::ImageFrom(picture));
  laid_out.document.SetMarkup(
      "<StackPanel><Image Name='own' Source='5'/><Image Name='small' Source='5' Width='12' Height='12'/>"
      "<Image Name='resource' Source='res://#33922'/><Image Name='fallback' Source='33922'/>"
      "<Image Name='none' Source='4711'/><Image Name='file' Source='/etc/passwd'/></StackPanel>");
  laid_out.document.Layout(Rect::FromSize(0, 0, 400, 300));
  ExpectBoxes(laid_out, {{"own", {0, 0, 16, 16}},
                         {"small", {0, 16, 12, 28}},
                         {"resource", {0, 28, 32, 60}},
                         {"fallback", {0, 60, 32, 92}},
                         {"none", {0, 92, 0, 92}},
                         {"file", {0, 92, 0, 92}}});
}

TEST(MarkupLayout, ScrollViewersShowABarAndScrollTheirContent) {
  LaidOut laid_out("<ScrollViewer Name='v' VerticalScrollBarVisibility='Auto'><StackPanel Name='content'>"
                   "<Border Name='top' Height='250'/><Border Name='bottom' Height='250'/></StackPanel></ScrollViewer>");
  auto* viewer = laid_out.Find<ScrollViewer>("v");
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->bar_shown());
  EXPECT_EQ(viewer->extent(), 500);
  EXPECT_EQ(viewer->viewport(), 300);
  // The bar narrows the content instead of covering it.
  EXPECT_EQ(laid_out.Box("content"), (Rect{0, 0, 400 - ScrollViewer::kBarWidth, 500}));

  EXPECT_TRUE(laid_out.document.MouseWheel({100, 100}, -120));
  EXPECT_EQ(viewer->offset(), 48);
  EXPECT_EQ(laid_out.Box("bottom").top, 250 - 48);
  viewer->ScrollTo(10000);
  // The target is clamped to extent minus viewport, 500 - 300 = 200. top then spans -200 to 50 and
  // bottom 50 to 300, which the hit tests at y 10 and y 100 rely on.
  EXPECT_EQ(viewer->offset(), 200);
  // Hits follow the scrolled content; the bar belongs to the viewer.
  EXPECT_EQ(laid_out.document.HitTest({100, 10}), laid_out.document.FindName("top"));
  EXPECT_EQ(laid_out.document.HitTest({100, 100}), laid_out.document.FindName("bottom"));
  EXPECT_EQ(laid_out.document.HitTest({395, 10}), viewer);

  const LaidOut short_content("<ScrollViewer Name='v' VerticalScrollBarVisibility='Auto'><Border Height='50'/></ScrollViewer>");
  EXPECT_FALSE(short_content.Find<ScrollViewer>("v")->bar_shown());
}

TEST(MarkupLayout, MeasuringGivesTheNeededSizeAtAWidth) {
  // No LaidOut is made here to set up the application, and measuring text needs one.
  testing::TestApplication();
  const std::string markup = "<TextBlock Width='200' TextWrapping='Wrap'>a b c d e f g h i j k l m n o p q r s t u v "
                             "w x y z a b c d e f g h i j k l m n o p</TextBlock>";
  // The largest int as height limit leaves the height open, so the result is what the text needs
  // at 200 pixels.
  const Size size = MeasureMarkup(markup, 200, 2147483647);
  EXPECT_EQ(size.width, 200);
  EXPECT_GT(size.height, TextSize("x", 12).height);
  EXPECT_EQ(size.height % TextSize("x", 12).height, 0);
  EXPECT_EQ(MeasureMarkup("", 200, 100), (Size{0, 0}));
}

}  // namespace
}  // namespace ui::markup
