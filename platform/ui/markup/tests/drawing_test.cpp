/*
 * Checks painted pixels, the looks of images and the measuring of text. The drawing cases go
 * through Painted, which lays markup out and paints it away from the picture's origin, so that a
 * mistake in the offset shows up as a wrong pixel. The image and text cases ask the elements and
 * MeasureText directly.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "platform/ui/images/native.h"
#include "platform/ui/markup/image_element.h"
#include "platform/ui/markup/tests/markup_test_support.h"
#include "platform/ui/markup/text_metrics.h"

// What the elements draw, painted into a picture at an offset as a host control would.

namespace ui::markup {
namespace {

using test_support::LaidOut;

// Paints `markup` into a white picture of 200 x 100 at the area (20, 10, 160, 80).
QImage Painted(std::string_view markup) {
  LaidOut laid_out(markup, Rect::FromSize(20, 10, 160, 80));
  // The picture is larger than the area on every side, which leaves white pixels around it to
  // probe for drawing that strays outside.
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  laid_out.document.Paint(painter, Rect::FromSize(20, 10, 160, 80));
  return picture;
}

TEST(MarkupDrawing, BackgroundsFramesShapesAndOpacityInTheirArea) {
  struct Probe {
    int x, y;
    QColor colour;
  };
  struct Case {
    const char* markup;
    std::vector<Probe> probes;
  };
  // The area covers columns 20 to 179 and rows 10 to 89, so probes at 19 and 180 lie just outside.
  // A border of 3 fills columns 20 to 22 and leaves 23 white. Half-opaque red over white keeps red
  // at 255 and brings green and blue to about 128. The line at Canvas.Top 20 lands on row 30, and
  // the one at Canvas.Left 50 on column 70, starting at row 15.
  const Case cases[] = {
      {"<Border Background='#FF0000'/>", {{20, 10, Qt::red}, {179, 89, Qt::red}, {19, 10, Qt::white}, {180, 50, Qt::white}}},
      {"<Border BorderThickness='3' BorderBrush='#0000FF'/>", {{22, 50, Qt::blue}, {23, 50, Qt::white}, {100, 89, Qt::blue}}},
      {"<Border Background='#FF0000' Opacity='0.5'/>", {{50, 50, QColor(255, 128, 128)}}},
      {"<Border Background='#80FF0000'/>", {{50, 50, QColor(255, 127, 127)}}},
      {"<StackPanel><Rectangle Margin='2,0,0,0' Fill='#AAAAAA' Height='1'/></StackPanel>",
       {{22, 10, QColor(0xAA, 0xAA, 0xAA)}, {21, 10, Qt::white}, {50, 11, Qt::white}}},
      {"<Canvas><Line X1='0' X2='100' Canvas.Top='20' Stroke='#000000'/><Line Y1='5' Y2='60' Canvas.Left='50' Stroke='#00FF00'/></Canvas>",
       {{60, 30, Qt::black}, {60, 31, Qt::white}, {70, 40, Qt::green}, {70, 14, Qt::white}}},
      // Content outside the area is not drawn.
      {"<Border Margin='-30,0,0,0' Background='#FF0000'/>", {{10, 50, Qt::white}, {20, 50, Qt::red}}},
      // A hidden element keeps its space but is not drawn.
      {"<Border Background='#FF0000' Visibility='Hidden'/>", {{50, 50, Qt::white}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    const QImage picture = Painted(c.markup);
    for (const Probe& probe : c.probes) {
      const QColor seen = picture.pixelColor(probe.x, probe.y);
      // The differences of the three channels are summed and may reach 6, which leaves room for
      // rounding when colours are blended.
      EXPECT_LE(std::abs(seen.red() - probe.colour.red()) + std::abs(seen.green() - probe.colour.green()) +
                    std::abs(seen.blue() - probe.colour.blue()), 6)
          << "at " << probe.x << "," << probe.y << ": " << seen.name().toStdString();
    }
  }
}

TEST(MarkupDrawing, ImagesTakeTheirDisabledAndHotLooks) {
  // Icon 283 of the test program: green, yellow when hot.
  LaidOut laid_out("<StackPanel><Image Name='plain' Source='res://#283'/>"
                   "<Image Name='clickable' Source='res://#283' MouseLeftButtonDown='OnIcon'/>"
                   "<StackPanel IsEnabled='False'><Image Name='off' Source='res://#283'/></StackPanel></StackPanel>");
  // Asks for the picture anew on each call, so that it reflects the state after the latest mouse
  // move.
  auto pixel = [&](std::string_view name) {
    return native::PixelsOf(laid_out.Find<ImageElement>(name)->Picture(16)).pixelColor(4, 4);
  };
  EXPECT_EQ(pixel("plain"), QColor(0, 160, 0));
  // The icon's own pixel has red 0 and green 160, so equal channels show that the colour was taken
  // out.
  EXPECT_EQ(pixel("off").red(), pixel("off").green());  // grey
  EXPECT_LT(pixel("off").alpha(), 255);
  laid_out.document.MouseMove(test_support::Centre(laid_out.Box("plain")));
  EXPECT_EQ(pixel("plain"), QColor(0, 160, 0));  // not clickable: no hot look
  laid_out.document.MouseMove(test_support::Centre(laid_out.Box("clickable")));
  EXPECT_EQ(pixel("clickable"), QColor(255, 200, 0));
}

TEST(MarkupDrawing, PlainTextIsMeasuredAsATextBlockLaysItOut) {
  // Comes before any measuring, as Qt's fonts need a running application object.
  testing::TestApplication();
  const FontSpec font{"Segoe UI", 14, 400, false};
  const Size line = MeasureText("Connection Status", font);
  // Left and top alignment let the block shrink to its text; stretched, its box would have the
  // size of the area instead.
  const LaidOut laid_out("<TextBlock Name='t' FontSize='14' HorizontalAlignment='Left' VerticalAlignment='Top'>"
                         "Connection Status</TextBlock>");
  const Rect block = laid_out.Box("t");
  EXPECT_EQ(line, (Size{block.Width(), block.Height()}));
  EXPECT_EQ(MeasureText("a\nb", font).height, 2 * line.height);
  // The limit has room for the phrase once but not twice, so the text must break into two lines.
  const Size wrapped = MeasureText("Connection Status Connection Status", font, line.width + 5);
  EXPECT_EQ(wrapped.height, 2 * line.height);
  EXPECT_LE(wrapped.width, line.width + 5);
  EXPECT_GT(MeasureText("x", FontSpec{"Segoe UI", 14, 700, false}).width, 0);
}

}  // namespace
}  // namespace ui::markup
